#include "SentRequests.h"

namespace qxlte {

SentRequests::SentRequests(std::shared_ptr<qx::sim::Router> router) : router_(router), namer_(std::move(router)) {}

void SentRequests::mark()
{
    markedSequence_ = router_ ? newestSequence(*router_) : 0;
    confirmed_.clear();
}

size_t SentRequests::count() const
{
    return router_ ? requestsAfter(*router_, markedSequence_).size() : confirmed_.size();
}

std::string SentRequests::countText() const
{
    size_t sent = count();
    return std::to_string(sent) + " NETCONF request" + (sent == 1 ? "" : "s") + (router_ ? " sent" : " done");
}

std::string SentRequests::render(const Style &style, const RequestListOptions &options) const
{
    if (router_) {
        return renderRequests(requestsAfter(*router_, markedSequence_), namer_, style, options);
    }
    std::string text;
    for (const std::string &name : confirmed_) {
        text += std::string(options.indent, ' ') + style.paint(name, Color::Bold) + "\n";
    }
    return text;
}

void SentRequests::onLine(const LogLine &line)
{
    std::string message = logMessage(line.text);
    if (!router_ && isRequestConfirmation(message)) {
        confirmed_.push_back(requestNameOf(message));
    }
}

} // namespace qxlte
