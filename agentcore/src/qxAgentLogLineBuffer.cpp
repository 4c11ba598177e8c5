// The calling thread's log line buffer.
#include "qxAgentLogLineBuffer.h"

#include <new>

namespace qx::agent {
namespace {

// One thread-local object, so that a line looks it up once.
struct ThreadLineBuffer {
    std::unique_ptr<LogLineStorage> storage;
    bool taken = false;
};

thread_local ThreadLineBuffer t_line;

} // namespace

LogLineLease::LogLineLease()
{
    ThreadLineBuffer &line = t_line;
    if (line.taken) {
        nested_.reset(new (std::nothrow) LogLineStorage);
        storage_ = nested_.get();
        return;
    }
    if (line.storage == nullptr) {
        line.storage.reset(new (std::nothrow) LogLineStorage);
    }
    storage_ = line.storage.get();
    taken_ = storage_ != nullptr ? &line.taken : nullptr;
    if (taken_ != nullptr) {
        *taken_ = true;
    }
}

LogLineLease::~LogLineLease()
{
    if (taken_ != nullptr) {
        *taken_ = false;
    }
}

} // namespace qx::agent
