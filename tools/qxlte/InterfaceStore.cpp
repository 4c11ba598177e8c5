#include "InterfaceStore.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "Errors.h"
#include "qxPosix/Directory.h"

namespace qx::cli {
namespace {

constexpr char kSuffix[] = ".json";
// sizeof counts the terminating NUL as well: 6 - 1 = 5 characters.
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

JsonPtr parseObject(const std::string &path, const std::string &text)
{
    json_tokener *tokener = json_tokener_new();
    if (tokener == nullptr) {
        throw Failure(path + ": out of memory");
    }
    JsonPtr object(json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size())));
    // The error and the end offset live in the tokener, so both are read before it is freed. The
    // parsed object has its own reference and outlives it.
    json_tokener_error error = json_tokener_get_error(tokener);
    size_t parsedUpTo = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        // The tokener reports "continue" when the text stops inside a value, as in a truncated or
        // empty file.
        std::string why = error == json_tokener_continue ? "unexpected end" : json_tokener_error_desc(error);
        throw Failure(path + ": not valid JSON (" + why + "); the file is left as it is");
    }
    // Parsing stops after the first complete value, so "{} x" succeeds above and is caught here.
    if (text.find_first_not_of(" \t\r\n", parsedUpTo) != std::string::npos) {
        throw Failure(path + ": not valid JSON (text after the object); the file is left as it is");
    }
    if (!json_object_is_type(object.get(), json_type_object)) {
        throw Failure(path + ": not a JSON object; the file is left as it is");
    }
    return object;
}

} // namespace

InterfaceStore::InterfaceStore(const StateDir &stateDir) : stateDir_(stateDir) {}

std::string InterfaceStore::fileOf(const std::string &ifName) const
{
    return stateDir_.interfaceFile(ifName);
}

JsonPtr InterfaceStore::load(const std::string &ifName) const
{
    std::string path = fileOf(ifName);
    std::string text;
    try {
        if (!readWholeFile(path, text)) {
            return nullptr;
        }
    } catch (const Failure &failure) {
        throw Failure(std::string(failure.what()) + "; the file is left as it is");
    }
    return parseObject(path, text);
}

void InterfaceStore::save(const std::string &ifName, json_object *layer3) const
{
    writeFileAtomically(fileOf(ifName), prettyJson(layer3));
}

bool InterfaceStore::remove(const std::string &ifName) const
{
    std::string path = fileOf(ifName);
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw Failure(path + ": cannot remove: " + std::strerror(errno));
    }
    qx::posix::Status synced = qx::posix::syncDirectory(stateDir_.interfacesDir());
    if (!synced.ok()) {
        throw Failure(synced.message + " (" + path + " is removed, but not yet for certain on disk)");
    }
    return true;
}

std::vector<std::string> InterfaceStore::interfaces() const
{
    std::vector<std::string> names;
    DIR *directory = opendir(stateDir_.interfacesDir().c_str());
    if (directory == nullptr) {
        if (errno == ENOENT) {
            return names;
        }
        throw Failure(stateDir_.interfacesDir() + ": " + std::strerror(errno));
    }
    while (struct dirent *entry = readdir(directory)) {
        std::string fileName = entry->d_name;
        // The size test keeps the subtraction from wrapping and also drops a file named just
        // ".json", which would give an empty name.
        if (fileName.size() <= kSuffixLength ||
            fileName.compare(fileName.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) {
            continue;
        }
        auto name = decodeInterfaceName(fileName.substr(0, fileName.size() - kSuffixLength));
        if (name && name->size() <= kMaxInterfaceNameLength) {
            names.push_back(*name);
        }
    }
    closedir(directory);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qx::cli
