// The calling thread's log line buffer.
#include "qxAgentLogLineBuffer.h"

#include <new>

namespace qxagent {
namespace {

thread_local std::unique_ptr<LogLineStorage> t_storage;
thread_local bool t_storageTaken = false;

} // namespace

LogLineLease::LogLineLease()
{
    if (t_storageTaken) {
        nested_.reset(new (std::nothrow) LogLineStorage);
        storage_ = nested_.get();
        return;
    }
    if (t_storage == nullptr) {
        t_storage.reset(new (std::nothrow) LogLineStorage);
    }
    storage_ = t_storage.get();
    threadsOwn_ = storage_ != nullptr;
    t_storageTaken = threadsOwn_;
}

LogLineLease::~LogLineLease()
{
    if (threadsOwn_) {
        t_storageTaken = false;
    }
}

} // namespace qxagent
