/*
 * Routes the agent core's log output into a list held by the object for as long as it lives, and
 * restores stderr, the default threshold and an empty flex log when it goes. Receive fills the
 * list under the mutex that Lines takes to copy it.
 */
#include "logCapture.h"

#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

LogCapture::LogCapture()
{
    // The core gets a bare pointer to this object, so the destructor first switches the output
    // back to stderr.
    QX_AgentLogUseCallback(&LogCapture::Receive, this);
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, 0);
    QX_FlexLogDataReset();
}

LogCapture::~LogCapture()
{
    QX_AgentLogUseStderr();
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_FlexLogDataReset();
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts() const
{
    std::vector<std::string> texts;
    // Lines() takes the lock itself; holding mutex_ here as well would deadlock, as std::mutex is
    // not recursive.
    for (const CapturedLine &line : Lines()) {
        texts.push_back(line.Text);
    }
    return texts;
}

void LogCapture::Receive(void *User, const char *Tag, uint32_t Level, const char *Line)
{
    auto *self = static_cast<LogCapture *>(User);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(CapturedLine{Tag, Level, Line});
}
