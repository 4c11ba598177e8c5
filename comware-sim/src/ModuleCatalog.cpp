/*
 * Loads a fixed set of YANG modules and everything they import from disk, then serves them by name
 * and lists them as capability URIs. Loading reads the fixed modules first and then walks its own
 * growing list, so imports of imports are picked up until nothing new appears. Each file is
 * checked for size, header and characters before it joins the list. Lookups and capabilities read
 * that same list, so load must have succeeded before they give a full answer.
 */
#include "qxComwareSim/ModuleCatalog.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "YangHeader.h"
#include "qxPosix/RegularFile.h"

namespace qx::sim {
namespace {

enum class Folder { Own, Ietf };

struct ImplementedModule {
    std::string_view name;
    std::string_view revision;
    Folder folder;
    std::string_view features; // comma-separated
};

// ietf-netconf's writable-running feature is what YANG-driven clients check
// before they send edit-config to running; the plain capability does not
// enable it for them. rollback-on-error: a request is applied whole or not at
// all, so the error-option that asks for it is true of every edit.
constexpr std::array<ImplementedModule, 4> kImplemented = {{
    {"qx-comware-config", QX_COMWARE_YANG_REVISION, Folder::Own, ""},
    {"qx-comware-data", QX_COMWARE_YANG_REVISION, Folder::Own, ""},
    {"ietf-netconf", "2011-06-01", Folder::Ietf, "writable-running,rollback-on-error"},
    {"ietf-netconf-monitoring", "2010-10-04", Folder::Ietf, ""},
}};

// The largest IETF module is under 100 KiB; a bigger file is no module of ours.
constexpr size_t kMaxModuleBytes = size_t{1} << 20;
// Imports close over a handful of modules; more means a loop or a wrong folder.
constexpr size_t kMaxModules = 32;
// Where an installed program finds the modules, from its own folder.
constexpr std::string_view kInstalledFromProgram = QX_COMWARE_YANG_FROM_BINDIR;
constexpr std::string_view kBuildTreeFolder = QX_COMWARE_YANG_BUILD_DIR;
constexpr std::string_view kIetfFolder = QX_IETF_YANG_DIR;

// "a,b" gives two entries and an empty list gives none, which is how a module without features
// ends up with no features part in its capability.
std::vector<std::string> splitFeatures(std::string_view list)
{
    std::vector<std::string> features;
    while (!list.empty()) {
        size_t comma = list.find(',');
        features.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return features;
}

// "FOLDER/NAME@REVISION.yang", as YANG tools name module files.
std::string moduleFile(const std::string &folder, const std::string &name, const std::string &revision)
{
    std::string path = folder;
    path.append("/").append(name).append("@").append(revision).append(".yang");
    return path;
}

// The file of the module's newest revision in Folder ("NAME@REV.yang"); empty when none.
std::string newestFile(const std::string &folder, const std::string &name)
{
    // The @ belongs to the prefix so that a search for ietf-netconf does not pick up files of
    // ietf-netconf-monitoring.
    std::string prefix = name + "@";
    std::string newest;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        // The 5 is the length of ".yang", and the size test demands at least one character of
        // revision in between. Revisions are written year first, so the greatest file name is the
        // newest. A folder that cannot be opened yields no entries and so an empty result.
        if (file.size() > prefix.size() + 5 && file.compare(0, prefix.size(), prefix) == 0 &&
            file.compare(file.size() - 5, 5, ".yang") == 0 && file > newest) {
            newest = file;
        }
    }
    return newest.empty() ? newest : folder + "/" + newest;
}

// XML 1.0 carries tab, LF and CR of the control characters only.
bool fitsInXml(const std::string &text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f;
    });
}

// An empty revision accepts whichever one the file holds. On failure the module may already have
// its path and text, so it must be dropped, as load does.
bool readModule(const std::string &path, const std::string &name, const std::string &revision, YangModule &module,
                std::string &error)
{
    module.path = path;
    qx::posix::Status status = qx::posix::readRegularFile(path, kMaxModuleBytes, module.text);
    if (!status.ok()) {
        error = status.message;
        return false;
    }
    YangHeader header;
    if (!readYangHeader(module.text, header, error)) {
        error = path + ": " + error;
        return false;
    }
    // The file name is not taken as proof: the header inside has to agree, or clients would be
    // told of a module other than the one they receive.
    if (header.name != name || (!revision.empty() && header.revision != revision)) {
        error = path + ": holds " + header.name + "@" + header.revision + ", not " + name + "@" + revision;
        return false;
    }
    if (!fitsInXml(module.text)) {
        error = path + ": holds control characters that XML cannot carry";
        return false;
    }
    module.name = header.name;
    module.revision = header.revision;
    module.ns = header.ns;
    return true;
}

std::string programFolder()
{
    std::array<char, 4096> buffer{};
    // readlink adds no terminating zero, so the string is built from the returned length. An error
    // gives an empty folder, and the caller then stays with its build-time paths.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(length))).parent_path().string();
}

} // namespace

// The build tree is the starting choice and an installed folder replaces it only if it exists, so
// the same program works in both places. Only the own folder is switched; the IETF folder stays as
// configured at build time.
ModuleDirs defaultModuleDirs()
{
    ModuleDirs dirs{std::string(kBuildTreeFolder), std::string(kIetfFolder)};
    std::string program = programFolder();
    if (!program.empty()) {
        std::string installed =
            (std::filesystem::path(program) / std::string(kInstalledFromProgram)).lexically_normal().string();
        std::error_code error;
        if (std::filesystem::is_directory(installed, error)) {
            dirs.own = installed;
        }
    }
    return dirs;
}

// Starts from an empty list, so pointers handed out by find do not survive another load. After a
// false return the list may hold the modules read up to that point.
bool ModuleCatalog::load(const ModuleDirs &dirs, std::string &error)
{
    modules_.clear();
    std::vector<std::string> imports;
    for (const ImplementedModule &implemented : kImplemented) {
        const std::string &folder = implemented.folder == Folder::Own ? dirs.own : dirs.ietf;
        std::string name(implemented.name);
        std::string revision(implemented.revision);
        YangModule module;
        if (!readModule(moduleFile(folder, name, revision), name, revision, module, error)) {
            return false;
        }
        module.features = splitFeatures(implemented.features);
        modules_.push_back(std::move(module));
    }
    // What the modules import, and what that imports, each module once.
    for (size_t at = 0; at < modules_.size(); ++at) {
        // The header was already parsed once in readModule, so the result is not tested again. Its
        // imports sit in a local object, which lets modules_ grow and move its elements during the
        // inner loop.
        YangHeader header;
        readYangHeader(modules_[at].text, header, error);
        for (const std::string &name : header.imports) {
            // Any revision already loaded satisfies an import. This also ends import cycles: if A
            // imports B and B imports A, A is found and not read again.
            if (find(name, "") != nullptr) {
                continue;
            }
            // Checked before adding, so the list may reach 32 modules and the 33rd is refused.
            if (modules_.size() == kMaxModules) {
                error = "more than " + std::to_string(kMaxModules) + " modules imported";
                return false;
            }
            // The IETF folder has precedence, and the own folder is tried only when it has no file
            // of that name.
            std::string path = newestFile(dirs.ietf, name);
            if (path.empty()) {
                path = newestFile(dirs.own, name);
            }
            if (path.empty()) {
                error = "no file of " + name + " (imported by " + modules_[at].name + ") in " + dirs.ietf;
                return false;
            }
            YangModule module;
            if (!readModule(path, name, "", module, error)) {
                return false;
            }
            modules_.push_back(std::move(module));
        }
    }
    return true;
}

// The pointer refers to an element of the list and is null when nothing matches. With an empty
// revision the first module of that name wins, and the fixed modules come before the imported
// ones.
const YangModule *ModuleCatalog::find(std::string_view name, std::string_view revision) const
{
    for (const YangModule &module : modules_) {
        if (module.name == name && (revision.empty() || module.revision == revision)) {
            return &module;
        }
    }
    return nullptr;
}

std::vector<std::string> ModuleCatalog::capabilities() const
{
    std::vector<std::string> capabilities;
    capabilities.reserve(modules_.size());
    for (const YangModule &module : modules_) {
        // For ietf-netconf the part after the namespace reads
        // ?module=ietf-netconf&revision=2011-06-01&features=writable-running,rollback-on-error.
        // The ampersands are plain characters here, not XML escapes.
        std::string capability = module.ns + "?module=" + module.name;
        if (!module.revision.empty()) {
            capability += "&revision=" + module.revision;
        }
        for (size_t at = 0; at < module.features.size(); ++at) {
            // The first feature brings the parameter name and later ones only a comma.
            capability += (at == 0 ? "&features=" : ",") + module.features[at];
        }
        capabilities.push_back(std::move(capability));
    }
    return capabilities;
}

} // namespace qx::sim
