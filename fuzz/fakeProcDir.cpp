/*
 * Stands in for the C library's directory calls, telling a listed scan from a real one by the
 * handle's address alone. SetEntries fills the list, opendir rewinds the cursor and readdir
 * advances it. There is one cursor, so overlapping scans of the list would disturb each other.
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
size_t g_next = 0;
// The handle the fake /proc hands out; never dereferenced by the caller.
char g_handleStorage;
DIR *const g_handle = reinterpret_cast<DIR *>(&g_handleStorage);

template <typename Fn> Fn Real(const char *Name)
{
    // RTLD_NEXT skips this program's own definition; a plain call by name would recurse.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

} // namespace

void SetEntries(const std::vector<std::string> &Names)
{
    // Zeroes each record, so the shortened strncpy below always leaves a terminated name. Pointers
    // readdir returned earlier may dangle after this.
    g_entries.assign(Names.size(), dirent{});
    for (size_t i = 0; i < Names.size(); i++) {
        dirent &entry = g_entries[i];
        entry.d_ino = i + 1;
        entry.d_type = DT_DIR;
        entry.d_reclen = sizeof(dirent);
        strncpy(entry.d_name, Names[i].c_str(), sizeof(entry.d_name) - 1);
    }
}

} // namespace qx::lte::fuzz

extern "C" {

DIR *opendir(const char *Name)
{
    // Compares the whole text: "/proc/" or "/proc/1" goes to the real opendir.
    if (qx::lte::fuzz::kProcDir == Name) {
        qx::lte::fuzz::g_next = 0;
        return qx::lte::fuzz::g_handle;
    }
    static auto real = qx::lte::fuzz::Real<DIR *(*)(const char *)>("opendir");
    return real(Name);
}

dirent *readdir(DIR *Dir)
{
    if (Dir == qx::lte::fuzz::g_handle) {
        return qx::lte::fuzz::g_next < qx::lte::fuzz::g_entries.size()
                   ? &qx::lte::fuzz::g_entries[qx::lte::fuzz::g_next++]
                   : nullptr;
    }
    static auto real = qx::lte::fuzz::Real<dirent *(*)(DIR *)>("readdir");
    return real(Dir);
}

int closedir(DIR *Dir)
{
    // The handle is a static's address, with nothing to release.
    if (Dir == qx::lte::fuzz::g_handle) {
        return 0;
    }
    static auto real = qx::lte::fuzz::Real<int (*)(DIR *)>("closedir");
    return real(Dir);
}

} // extern "C"
