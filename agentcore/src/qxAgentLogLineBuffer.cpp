// The calling thread's log line buffer.
#include "qxAgentLogLineBuffer.h"

#include <new>

namespace qx::agent {
namespace {

// One thread-local object, so that a line looks it up once.
struct ThreadLineBuffer {
    std::unique_ptr<LogLineStorage> Storage;
    bool Taken = false;
};

thread_local ThreadLineBuffer t_line;

} // namespace

LogLineLease::LogLineLease()
{
    ThreadLineBuffer &line = t_line;
    if (line.Taken) {
        nested_.reset(new (std::nothrow) LogLineStorage);
        storage_ = nested_.get();
        return;
    }
    if (line.Storage == nullptr) {
        line.Storage.reset(new (std::nothrow) LogLineStorage);
    }
    storage_ = line.Storage.get();
    taken_ = storage_ != nullptr ? &line.Taken : nullptr;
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
