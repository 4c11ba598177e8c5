// How the simulated router boots, which faults it injects, and the compact
// text form of both that tools pass on a command line or in an environment
// variable. Items are separated by commas:
//
//   boot:   no-cellular | cellular-index=N | channel-index=N
//   faults: fail-request=N[:CODE] | fail-table=MODULE[/TABLE][:CODE] | miss-lookup=IFNAME[@N]
//
// CODE is a negative number (default -5); an item may be repeated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

// The edit operations of RFC 6241; None is the default-operation "none".
enum class EditOp { Merge, Replace, Create, Delete, Remove, None };

const char *editOpName(EditOp op);

struct BootOptions {
    bool cellularPresent = true;
    uint32_t cellularIfIndex = 3; // ifIndex of "Cellular1/0/0"
    uint32_t channelIfIndex = 4;  // ifIndex the first channel interface gets; later ones take the next free
    std::string configNamespace = QX_COMWARE_CONFIG_NS_DEFAULT;
    std::string dataNamespace = QX_COMWARE_DATA_NS_DEFAULT;

    bool operator==(const BootOptions &other) const;
};

struct FaultPlan {
    // The Nth edit-config request (1-based, counted since the plan was set or
    // the router rebooted) fails with Code before it is even parsed.
    struct FailRequest {
        unsigned nth = 0;
        int code = -5;
    };
    // Every well-formed request that has a row in the module ("DDR") or the
    // table ("DDR/DDRDialNumber") fails with Code; nothing of it is applied.
    struct FailTable {
        std::string table;
        int code = -5;
    };
    // Lookups of IfName answer 0: every one (nth 0) or only the Nth.
    struct MissLookup {
        std::string ifName;
        unsigned nth = 0;
    };

    std::vector<FailRequest> failRequests;
    std::vector<FailTable> failTables;
    std::vector<MissLookup> missLookups;

    bool empty() const
    {
        return failRequests.empty() && failTables.empty() && missLookups.empty();
    }
};

// Parse the text form onto Boot / Plan; on a bad item return false with a
// one-line reason in Error and leave the output unchanged. Empty text is valid.
bool parseBootText(std::string_view text, BootOptions &boot, std::string &error);
bool parseFaultText(std::string_view text, FaultPlan &plan, std::string &error);

// The text form back; parsing it gives the same options.
std::string formatBootText(const BootOptions &boot);
std::string formatFaultText(const FaultPlan &plan);

} // namespace qx::sim
