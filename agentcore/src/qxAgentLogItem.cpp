// The log implementation item that modules print through, with its level
// names, and the names that go into a line's prefix.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qxAgentErrnoGuard.h"
#include "qxAgentFlexLog.h"
#include "qxAgentLogLineBuffer.h"
#include "qxAgentLogSink.h"
#include "qxAgentSafeFormat.h"
#include "quorvexLogTemplate.h"

namespace {

struct NamedId {
    uint32_t Id;
    const char *Name;
};

// Each name carries its separator from the module name: "<ERR:LTE>".
constexpr NamedId kLevelNames[] = {
    {QX_LOG_LEVEL_INFO, "INFO:"},
    {QX_LOG_LEVEL_NOTICE, "NOTICE:"},
    {QX_LOG_LEVEL_WARNING, "WARN:"},
    {QX_LOG_LEVEL_ERROR, "ERR:"},
};
constexpr const char *kUnknownLevelName = "LEVEL?:";

constexpr NamedId kModuleNames[] = {
    {62, "LTE"},
    {256, "NETCONF"}, // QX_NETCONF_SSH_LOG_MODULE_ID, the NETCONF-over-SSH backend
    {257, "COMWARE"}, // QX_COMWARE_CHANNEL_LOG_MODULE_ID, the channel itself
};
constexpr const char *kUnknownModuleName = "MODULE";

const char *NameOf(const NamedId *Table, size_t Count, uint32_t Id, const char *Unknown)
{
    for (size_t i = 0; i < Count; ++i) {
        if (Table[i].Id == Id) {
            return Table[i].Name;
        }
    }
    return Unknown;
}

const char *LevelName(uint32_t Level)
{
    return NameOf(kLevelNames, sizeof(kLevelNames) / sizeof(kLevelNames[0]), Level, kUnknownLevelName);
}

// Formats into the thread's line buffer (a dump holds the whole flex-log
// trail, within kMaxLineBytes); a line that does not fit is cut and marked.
void WriteLogLine(const char *Tag, uint32_t Level, const char *Format, ...)
{
    qx::agent::ErrnoGuard keepErrno;
    qx::agent::LogLineLease lease;
    qx::agent::LogLineStorage *storage = lease.Storage();
    if (storage == nullptr) {
        return; // no memory for the line
    }
    qx::agent::BoundedText line(storage->Text(), qx::agent::kMaxLineBytes);
    va_list args;
    va_start(args, Format);
    qx::agent::SafeVFormat(line, Format, args, qx::agent::FlexLogThreadSnapshot());
    va_end(args);
    size_t length = line.Size();
    if (line.Truncated()) {
        memcpy(storage->Text() + length, qx::agent::kCutMarker, sizeof(qx::agent::kCutMarker));
        length += sizeof(qx::agent::kCutMarker) - 1;
    } else {
        storage->Text()[length] = '\0';
    }
    qx::agent::LogSinkWrite(Tag != nullptr ? Tag : "", Level, qx::agent::SinkLine{storage->Text(), length});
}

const QX_LOG_IMPL_ITEM kLogItem = {WriteLogLine, nullptr, LevelName};

} // namespace

extern "C" QX_EXPORT const QX_LOG_IMPL_ITEM *QX_LogGetImplItem(uint32_t ModuleId)
{
    (void)ModuleId; // every module prints the same way
    return &kLogItem;
}

extern "C" QX_EXPORT const char *QX_AgentLogGetTag(void)
{
    return qx::agent::kAgentLogTag;
}

extern "C" QX_EXPORT const char *QX_LogGetModuleName(uint32_t ModuleId)
{
    return NameOf(kModuleNames, sizeof(kModuleNames) / sizeof(kModuleNames[0]), ModuleId, kUnknownModuleName);
}
