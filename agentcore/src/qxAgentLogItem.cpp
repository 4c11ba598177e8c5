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
    uint32_t id;
    const char *name;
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

const char *nameOf(const NamedId *table, size_t count, uint32_t id, const char *unknown)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].id == id) {
            return table[i].name;
        }
    }
    return unknown;
}

const char *levelName(uint32_t level)
{
    return nameOf(kLevelNames, sizeof(kLevelNames) / sizeof(kLevelNames[0]), level, kUnknownLevelName);
}

// Formats into the thread's line buffer (a dump holds the whole flex-log
// trail, within kMaxLineBytes); a line that does not fit is cut and marked.
void writeLogLine(const char *tag, uint32_t level, const char *format, ...)
{
    qx::agent::ErrnoGuard keepErrno;
    qx::agent::LogLineLease lease;
    qx::agent::LogLineStorage *storage = lease.storage();
    if (storage == nullptr) {
        return; // no memory for the line
    }
    qx::agent::BoundedText line(storage->text(), qx::agent::kMaxLineBytes);
    va_list args;
    va_start(args, format);
    qx::agent::safeVFormat(line, format, args, qx::agent::flexLogThreadSnapshot());
    va_end(args);
    size_t length = line.size();
    if (line.truncated()) {
        memcpy(storage->text() + length, qx::agent::kCutMarker, sizeof(qx::agent::kCutMarker));
        length += sizeof(qx::agent::kCutMarker) - 1;
    } else {
        storage->text()[length] = '\0';
    }
    qx::agent::logSinkWrite(tag != nullptr ? tag : "", level, qx::agent::SinkLine{storage->text(), length});
}

const QX_LOG_IMPL_ITEM kLogItem = {writeLogLine, nullptr, levelName};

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
    return nameOf(kModuleNames, sizeof(kModuleNames) / sizeof(kModuleNames[0]), ModuleId, kUnknownModuleName);
}
