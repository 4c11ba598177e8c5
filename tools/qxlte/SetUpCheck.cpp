/*
 * Works out how far the LTE set-up on the router has got and puts the verdict and the remedy into
 * words. The check first looks up the channel interface; if it exists, the rows listed in kPieces
 * are searched for in the router's tables, and pieces that lack a row are named. That list drives
 * the check, so a further piece is a further entry, not new code. A lookup or read that fails ends
 * the check as unreadable instead of passing for a missing piece. The texts are made from the
 * finished state alone and do not ask the router again.
 */
#include "SetUpCheck.h"

#include <algorithm>
#include <map>
#include <optional>

#include "qxPosix/Decimal.h"

namespace qx::cli {
namespace {

// Where a key leaf's value comes from.
enum class From { ChannelIfIndex, ChannelIfName, Text };

struct KeyNeed {
    const char *leaf = nullptr; // null: no more keys
    From from = From::Text;
    const char *text = nullptr; // From::Text: the value
};

// A row of a table the initialization writes, by the keys it writes it with.
struct RowNeed {
    const char *tablePath = nullptr; // null: no more rows
    // Two keys are the limit. Entries left out of an initializer keep a null leaf, which ends the
    // loop in rowMatches, so a row with one key needs no extra mark.
    KeyNeed keys[2];
};

struct Piece {
    const char *name;
    // A piece counts as present only when all its rows are found. The management services need
    // two, one for each Direction value, yet are reported as a single name.
    RowNeed rows[2];
};

constexpr char kManageProtocols[] = "SecurityZone/ServiceManageProtocols/ServiceManageProtocol";

// What the module's initialization writes on the channel interface and no
// later call writes again (the golden QX_NETCONF_DDR_INIT_XML and
// QX_NETCONF_SECURITY_INIT_XML), in the order it writes them. The dialer
// group, its rules, the dial number and the auto-dial timer of
// QX_NETCONF_CHANNEL_INIT_XML are not here: every service start states them
// again (QX_NETCONF_CHANNEL_EDIT_XML).
constexpr Piece kPieces[] = {
    {"DDRCircularEnable", {{"DDR/DDRCircularEnable/CircularEnable", {{"IfIndex", From::ChannelIfIndex}}}}},
    {"security zone",
     {{"SecurityZone/Interfaces/Interface", {{"ZoneName", From::Text, "Trust"}, {"IfIndex", From::ChannelIfIndex}}}}},
    {"management services",
     {{kManageProtocols, {{"IfName", From::ChannelIfName}, {"Direction", From::Text, "true"}}},
      {kManageProtocols, {{"IfName", From::ChannelIfName}, {"Direction", From::Text, "false"}}}}},
};

struct StatusName {
    SetUpStatus status;
    const char *name;
};
constexpr StatusName kStatusNames[] = {{SetUpStatus::NotCreated, "not created"},
                                       {SetUpStatus::Complete, "complete"},
                                       {SetUpStatus::HalfDone, "half-done"},
                                       {SetUpStatus::Unreadable, "could not be read"}};

constexpr char kSimulatorRepair[] = "qxlte --sim-boot default monitor --count 1";

// Over NETCONF an index may come with leading zeros.
bool sameIndex(const std::string &text, uint32_t ifIndex)
{
    // Compared as numbers, so "0012" equals 12. An empty parse result cannot equal the filled
    // optional on the right, so text that is no number simply does not match.
    return qx::posix::parseDecimal(text, UINT32_MAX) == std::optional<uint64_t>(ifIndex);
}

bool rowMatches(const TableRow &row, const RowNeed &need, uint32_t channelIfIndex)
{
    // All the keys must match within the same row; its other leaves are not looked at. A row that
    // lacks a key leaf is no match.
    for (const KeyNeed &key : need.keys) {
        if (key.leaf == nullptr) {
            break;
        }
        auto value = row.find(key.leaf);
        if (value == row.end()) {
            return false;
        }
        // Only the index is compared by value; names and fixed texts must match exactly, so a zone
        // "trust" would not do for "Trust".
        bool same = key.from == From::ChannelIfIndex  ? sameIndex(value->second, channelIfIndex)
                    : key.from == From::ChannelIfName ? value->second == QXCTRL_LTE_CHANNEL_IF_NAME
                                                      : value->second == key.text;
        if (!same) {
            return false;
        }
    }
    return true;
}

// Each table read once, however many pieces it holds.
class TableReads {
  public:
    explicit TableReads(const Device &device) : device_(device) {}

    // The reference stays good while this object lives, since a std::map does not move its entries
    // when others are added. A failed read is kept like a successful one, so it is not tried again
    // within the same check.
    const TableRead &of(const char *tablePath)
    {
        // The map's key is a string, so the path is compared by its characters and not by its
        // address.
        auto found = reads_.find(tablePath);
        if (found == reads_.end()) {
            found = reads_.emplace(tablePath, device_.readTable(tablePath)).first;
        }
        return found->second;
    }

  private:
    const Device &device_;
    std::map<std::string, TableRead> reads_;
};

SetUpState unreadable(std::string problem)
{
    // The other fields keep their defaults; they have a meaning only under the other statuses.
    SetUpState state;
    state.status = SetUpStatus::Unreadable;
    state.problem = std::move(problem);
    return state;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

std::vector<std::string> allPieceNames()
{
    // Taken from kPieces so that the summary of a complete set-up follows the list without
    // separate upkeep.
    std::vector<std::string> names;
    for (const Piece &piece : kPieces) {
        names.emplace_back(piece.name);
    }
    return names;
}

} // namespace

SetUpState checkSetUp(const Device &device)
{
    InterfaceLookup channel = device.lookUp(QXCTRL_LTE_CHANNEL_IF_NAME);
    // Not being able to ask differs from an index of 0, which is the router's answer that there is
    // no such interface.
    if (!channel.asked) {
        return unreadable(std::string("the router could not be asked for ") + QXCTRL_LTE_CHANNEL_IF_NAME);
    }
    SetUpState state;
    if (channel.ifIndex == 0) {
        // The cellular interface is looked up only in this branch, because it matters just for
        // whether the channel can be created.
        InterfaceLookup cellular = device.lookUp(QXCTRL_LTE_CELLULAR_IF_NAME);
        if (!cellular.asked) {
            return unreadable(std::string("the router could not be asked for ") + QXCTRL_LTE_CELLULAR_IF_NAME);
        }
        state.status = SetUpStatus::NotCreated;
        state.cellularPresent = cellular.ifIndex != 0;
        return state;
    }
    // Made anew for each check: within one check, rows of the same table come from one reading,
    // while the next check sees the router's current state.
    TableReads tables(device);
    for (const Piece &piece : kPieces) {
        bool present = true;
        for (const RowNeed &need : piece.rows) {
            if (need.tablePath == nullptr) {
                break;
            }
            const TableRead &table = tables.of(need.tablePath);
            if (!table.read) {
                // Pieces already found missing are dropped here, since a partial list could be
                // taken for the whole one.
                return unreadable(std::string(need.tablePath) + ": " + table.problem);
            }
            // Once a row is missing the search is skipped for the piece's remaining rows, but
            // their tables are still fetched above, so a failed read is not hidden by an earlier
            // gap.
            present = present && std::any_of(table.rows.begin(), table.rows.end(), [&](const TableRow &row) {
                          return rowMatches(row, need, channel.ifIndex);
                      });
        }
        if (!present) {
            state.missing.emplace_back(piece.name);
        }
    }
    // The missing list alone decides the status, and it has the order of kPieces.
    state.status = state.missing.empty() ? SetUpStatus::Complete : SetUpStatus::HalfDone;
    return state;
}

const char *setUpStatusName(SetUpStatus status)
{
    for (const StatusName &entry : kStatusNames) {
        if (entry.status == status) {
            return entry.name;
        }
    }
    // Reached only by a value that is not among the enumerators.
    return "unknown";
}

std::string setUpSummary(const SetUpState &state)
{
    std::string head = std::string("LTE set-up ") + setUpStatusName(state.status) + ": ";
    const std::string channel = QXCTRL_LTE_CHANNEL_IF_NAME;
    switch (state.status) {
    case SetUpStatus::NotCreated:
        // Without the cellular interface the callback has nothing to build the channel on, so the
        // text names that as the obstacle instead of promising a set-up.
        return head + (state.cellularPresent ? channel + " does not exist yet; the monitor callback creates it"
                                             : std::string("the router has no ") + QXCTRL_LTE_CELLULAR_IF_NAME +
                                                   " to create " + channel + " on");
    case SetUpStatus::Complete: return head + channel + " with " + joined(allPieceNames());
    case SetUpStatus::HalfDone:
        // The verb follows the number of pieces: "security zone is missing", but
        // "DDRCircularEnable, security zone are missing".
        return head + channel + " exists but " + joined(state.missing) + (state.missing.size() == 1 ? " is" : " are") +
               " missing, which the monitor callback never writes once " + channel + " exists";
    case SetUpStatus::Unreadable: return head + state.problem;
    }
    return head;
}

std::string setUpRepairHint(const SetUpState &state)
{
    switch (state.status) {
    case SetUpStatus::NotCreated:
        // Waiting for a tick helps only if the cellular interface is there; otherwise that has to
        // be supplied first.
        return state.cellularPresent
                   ? "run 'qxlte monitor': its first tick builds the whole set-up"
                   : std::string("give the router its cellular interface ") + QXCTRL_LTE_CELLULAR_IF_NAME +
                         "; the monitor callback then builds the set-up";
    case SetUpStatus::Complete: return "";
    case SetUpStatus::HalfDone:
        // Another tick alone would change nothing. Removing the channel brings the router back to
        // the not-created state, the one from which the callback writes every piece.
        return std::string("remove the half-made channel ") + QXCTRL_LTE_CHANNEL_IF_NAME + " of " +
               QXCTRL_LTE_CELLULAR_IF_NAME + " so that the next monitor tick builds the whole set-up again (on the " +
               "simulated router: '" + kSimulatorRepair + "', which boots it afresh)";
    case SetUpStatus::Unreadable: return "check again once the router answers";
    }
    return "";
}

} // namespace qx::cli
