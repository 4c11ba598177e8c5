// The YANG modules the served router implements, and those they import: the
// router's own two (the configuration and the data namespace) and the IETF
// modules of NETCONF and its monitoring, read from their files, for the
// hello's module capabilities, get-schema and the netconf-state schema list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

inline constexpr std::string_view kMonitoringNamespace = "urn:ietf:params:xml:ns:yang:ietf-netconf-monitoring";

struct YangModule {
    std::string name;
    std::string revision;
    std::string ns;
    std::vector<std::string> features; // the module's features the server supports
    std::string path;
    std::string text; // the file as it is
};

// Where the module files are: the router's own (built or installed with it)
// and the IETF modules of the system's YANG package.
struct ModuleDirs {
    std::string own;
    std::string ietf;
};

// The installed program's modules beside it (../share/...), else the build
// tree's; the IETF folder found when the project was configured.
ModuleDirs defaultModuleDirs();

class ModuleCatalog {
  public:
    // Reads every module and, transitively, what it imports (the newest file
    // of that name); false with a one-line reason when a file is missing,
    // too large, or not the module its name says.
    bool load(const ModuleDirs &dirs, std::string &error);

    const std::vector<YangModule> &modules() const
    {
        return modules_;
    }
    // The module by name and revision; an empty revision takes the one there is.
    const YangModule *find(std::string_view name, std::string_view revision) const;

    // "NS?module=NAME&revision=REV[&features=F,G]" for each module, as the
    // hello lists them (RFC 6020 section 5.6.4).
    std::vector<std::string> capabilities() const;

  private:
    std::vector<YangModule> modules_;
};

} // namespace qx::sim
