#include "fakeProcDir.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace fakeproc {
namespace {

constexpr std::string_view kProcDir = "/proc";

std::vector<dirent> g_entries;
size_t g_next = 0;
// The handle the fake /proc hands out; never dereferenced by the caller.
char g_handleStorage;
DIR *const g_handle = reinterpret_cast<DIR *>(&g_handleStorage);

template <typename Fn> Fn Real(const char *Name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

} // namespace

void SetEntries(const std::vector<std::string> &Names)
{
    g_entries.assign(Names.size(), dirent{});
    for (size_t i = 0; i < Names.size(); i++) {
        dirent &entry = g_entries[i];
        entry.d_ino = i + 1;
        entry.d_type = DT_DIR;
        entry.d_reclen = sizeof(dirent);
        strncpy(entry.d_name, Names[i].c_str(), sizeof(entry.d_name) - 1);
    }
}

} // namespace fakeproc

extern "C" {

DIR *opendir(const char *Name)
{
    if (fakeproc::kProcDir == Name) {
        fakeproc::g_next = 0;
        return fakeproc::g_handle;
    }
    static auto real = fakeproc::Real<DIR *(*)(const char *)>("opendir");
    return real(Name);
}

dirent *readdir(DIR *Dir)
{
    if (Dir == fakeproc::g_handle) {
        return fakeproc::g_next < fakeproc::g_entries.size() ? &fakeproc::g_entries[fakeproc::g_next++] : nullptr;
    }
    static auto real = fakeproc::Real<dirent *(*)(DIR *)>("readdir");
    return real(Dir);
}

int closedir(DIR *Dir)
{
    if (Dir == fakeproc::g_handle) {
        return 0;
    }
    static auto real = fakeproc::Real<int (*)(DIR *)>("closedir");
    return real(Dir);
}

} // extern "C"
