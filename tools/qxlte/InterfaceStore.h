// Each interface's layer-3 JSON object, kept as a file in the state
// directory. The object may hold members other than the LTE module's; they are
// kept as they are.
#pragma once

#include <string>
#include <vector>

#include "Json.h"
#include "StateDir.h"

namespace qx::cli {

class InterfaceStore {
  public:
    explicit InterfaceStore(const StateDir &stateDir);

    // The stored object, or null when the interface has none. A file that
    // cannot be read or does not hold a JSON object is a Failure that names
    // it; the file is left as it was.
    JsonPtr load(const std::string &ifName) const;
    // Writes the object atomically (the directory must be writable).
    void save(const std::string &ifName, json_object *layer3) const;
    // Removes the interface's file, the removal synced to disk; false when it
    // had none. Failure naming the file when it cannot be removed.
    bool remove(const std::string &ifName) const;
    // Names of the interfaces with a stored object, sorted; files not written
    // by the store are ignored.
    std::vector<std::string> interfaces() const;
    std::string fileOf(const std::string &ifName) const;

  private:
    const StateDir &stateDir_;
};

} // namespace qx::cli
