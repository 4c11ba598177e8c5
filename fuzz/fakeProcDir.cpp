/*
 * Defines the three directory calls itself, so the program's calls land here. A call for "/proc"
 * walks g_entries with the shared cursor g_next; others go on to the next definition, found
 * through dlsym.
 */
#include "fakeProcDir.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace qx::lte::fuzz {
namespace {

constexpr std::string_view kProcDir = "/proc";

std::vector<dirent> g_entries;
// One cursor for all scans: opening "/proc" again restarts a scan still running.
size_t g_next = 0;
// The handle the fake /proc hands out; never dereferenced by the caller.
char g_handleStorage;
DIR *const kHandle = reinterpret_cast<DIR *>(&g_handleStorage);

template <typename Fn> Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

void setEntries(const std::vector<std::string> &names)
{
    g_entries.assign(names.size(), dirent{});
    for (size_t i = 0; i < names.size(); i++) {
        dirent &entry = g_entries[i];
        entry.d_ino = i + 1;
        entry.d_type = DT_DIR;
        entry.d_reclen = sizeof(dirent);
        // The entry starts zeroed and the last byte is not written, so even a cut name stays
        // terminated.
        strncpy(entry.d_name, names[i].c_str(), sizeof(entry.d_name) - 1);
    }
}

} // namespace qx::lte::fuzz

extern "C" {

DIR *opendir(const char *Name)
{
    // Compares the whole path; "/proc/1" goes to the real call.
    if (qx::lte::fuzz::kProcDir == Name) {
        qx::lte::fuzz::g_next = 0;
        return qx::lte::fuzz::kHandle;
    }
    static auto real = qx::lte::fuzz::real<DIR *(*)(const char *)>("opendir");
    return real(Name);
}

dirent *readdir(DIR *Dir)
{
    if (Dir == qx::lte::fuzz::kHandle) {
        // The pointer leads into g_entries and dies with the next setEntries.
        return qx::lte::fuzz::g_next < qx::lte::fuzz::g_entries.size()
                   ? &qx::lte::fuzz::g_entries[qx::lte::fuzz::g_next++]
                   : nullptr;
    }
    static auto real = qx::lte::fuzz::real<dirent *(*)(DIR *)>("readdir");
    return real(Dir);
}

int closedir(DIR *Dir)
{
    if (Dir == qx::lte::fuzz::kHandle) {
        return 0;
    }
    static auto real = qx::lte::fuzz::real<int (*)(DIR *)>("closedir");
    return real(Dir);
}

} // extern "C"
