/*
 * Registers itself as the agent log's receiver for its lifetime and stores each line under a
 * mutex, so a test can read copies while other threads still log.
 */
#include "logCapture.h"

#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

LogCapture::LogCapture()
{
    QX_AgentLogUseCallback(&LogCapture::receive, this);
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, 0);
    QX_FlexLogDataReset();
}

LogCapture::~LogCapture()
{
    // The callback holds this object's address, so it is replaced before the members are
    // destroyed.
    QX_AgentLogUseStderr();
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_FlexLogDataReset();
}

std::vector<CapturedLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const
{
    std::vector<std::string> texts;
    for (const CapturedLine &line : lines()) {
        texts.push_back(line.text);
    }
    return texts;
}

void LogCapture::receive(void *user, const char *tag, uint32_t level, const char *line)
{
    auto *self = static_cast<LogCapture *>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(CapturedLine{tag, level, line});
}
