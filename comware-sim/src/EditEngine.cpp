/*
 * Applies a plan to the model row by row, in plan order. For each row a RowEditor finds the stored
 * row, lets the operation decide between writing and dropping, and for a write builds the new row
 * in a copy that is stored after its checks pass. Some tables carry device rules: cellular
 * channels create and remove an interface along with their row. Later rows see the effects of
 * earlier ones, so a plan can refer to an interface that it created itself.
 */
#include "EditEngine.h"

#include "Refusal.h"

namespace qx::sim {
namespace {

Result refuseEdit(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kApplicationLayer, path, std::move(message));
}

std::string namesNoInterface(std::string_view leafName, const std::string &value)
{
    return std::string(leafName) + " " + value + " names no interface";
}

// For a row R with keys A and B this gives "R with A 5, B 0". Every key of the table must be in
// keys, since at() throws otherwise.
std::string describeKey(const TableSpec &table, const Row &keys)
{
    std::string text = std::string(table.row);
    const char *separator = " with ";
    for (std::string_view key : table.keys) {
        text += separator + std::string(key) + " " + keys.at(std::string(key));
        separator = ", ";
    }
    return text;
}

// Lives for one edit and holds only references, so model and edit must outlive it.
class RowEditor {
  public:
    RowEditor(Model &model, const RowEdit &edit)
        : model_(model), edit_(edit), table_(*edit.table), rows_(model.table(table_.id))
    {
    }

    // Delete and none require the row and create requires its absence, while remove, merge and
    // replace accept either.
    Result apply()
    {
        RowKey key = keyOf(table_, edit_.keys);
        auto existing = rows_.find(key);
        bool exists = existing != rows_.end();
        switch (edit_.op) {
        case EditOp::Delete:
            if (!exists) {
                return refuseEdit(ErrorTag::DataMissing, edit_.path, "no " + describeKey(table_, edit_.keys));
            }
            return drop(existing->second);
        case EditOp::Remove: return exists ? drop(existing->second) : Result{};
        case EditOp::Create:
            if (exists) {
                return refuseEdit(ErrorTag::DataExists, edit_.path, describeKey(table_, edit_.keys) + " exists");
            }
            return write(nullptr);
        case EditOp::None:
            if (!exists) {
                return refuseEdit(ErrorTag::DataMissing, edit_.path, "no " + describeKey(table_, edit_.keys));
            }
            return write(&existing->second);
        case EditOp::Merge:
        case EditOp::Replace: return write(exists ? &existing->second : nullptr);
        }
        return {};
    }

  private:
    // The order matters: leaf edits, then fallbacks, then the checks, which therefore judge the
    // finished row rather than the request. The stored row stays untouched meanwhile, so existing
    // still shows the old values.
    Result write(const Row *existing)
    {
        Row row = edit_.keys;
        // A replace starts from the keys alone, unless the device owns the rows: then it starts
        // from the stored row, so that read-only leaves survive the clearing below.
        if (existing != nullptr && (edit_.op != EditOp::Replace || table_.deviceOwnsRows)) {
            row = *existing;
        }
        if (existing != nullptr && edit_.op == EditOp::Replace) {
            for (const LeafSpec &leaf : table_.leaves) { // replace keeps keys and device state only
                if (!table_.isKey(leaf.name) && leaf.writable) {
                    row.erase(std::string(leaf.name));
                }
            }
        }
        for (const LeafEdit &leaf : edit_.leaves) {
            if (Result result = applyLeaf(row, leaf); !result.ok()) {
                return result;
            }
        }
        // Filling in after the edits means that deleting a leaf with a fallback resets it to that
        // fallback instead of leaving it unset.
        for (const LeafSpec &leaf : table_.leaves) {
            if (!leaf.fallback.empty() && row.count(std::string(leaf.name)) == 0) {
                row[std::string(leaf.name)] = std::string(leaf.fallback);
            }
        }
        if (Result result = checkReferences(row); !result.ok()) {
            return result;
        }
        // Must remain the last check, because it may add a channel's interface to the model; a
        // refusal after it would leave an interface without a channel row.
        if (Result result = deviceRulesForWrite(existing, row); !result.ok()) {
            return result;
        }
        rows_[keyOf(table_, row)] = row;
        return {};
    }

    // Presence is judged in the row being built, not in the stored one: under replace, writable
    // leaves have already been cleared, so creating one of them again succeeds.
    Result applyLeaf(Row &row, const LeafEdit &leaf) const
    {
        std::string name(leaf.def->name);
        bool present = row.count(name) != 0;
        switch (leaf.op) {
        case EditOp::None: break;
        case EditOp::Create:
            if (present) {
                return refuseEdit(ErrorTag::DataExists, leaf.path, name + " is already set");
            }
            row[name] = leaf.value;
            break;
        case EditOp::Merge:
        case EditOp::Replace: row[name] = leaf.value; break;
        case EditOp::Delete:
            if (!present) {
                return refuseEdit(ErrorTag::DataMissing, leaf.path, name + " is not set");
            }
            row.erase(name);
            break;
        case EditOp::Remove: row.erase(name); break;
        }
        return {};
    }

    // Looks at every leaf present in the finished row, including those the request did not
    // mention. Unset leaves are skipped, and an interface index of 0 means that the name is
    // unknown.
    Result checkReferences(const Row &row) const
    {
        for (const LeafSpec &leaf : table_.leaves) {
            auto value = row.find(std::string(leaf.name));
            if (value == row.end()) {
                continue;
            }
            const std::string &text = value->second;
            switch (leaf.ref) {
            case Ref::None: break;
            case Ref::IfIndex:
                if (model_.interfaceRow(static_cast<uint32_t>(storedNumber(text))) == nullptr) {
                    return refuseEdit(ErrorTag::InvalidValue, edit_.path, namesNoInterface(leaf.name, text));
                }
                break;
            case Ref::IfName:
                if (model_.ifIndexOf(text) == 0) {
                    return refuseEdit(ErrorTag::InvalidValue, edit_.path, namesNoInterface(leaf.name, text));
                }
                break;
            case Ref::Zone:
                if (!isKnownZone(text)) {
                    return refuseEdit(ErrorTag::InvalidValue, edit_.path, "no security zone named " + text);
                }
                break;
            }
        }
        return {};
    }

    Result deviceRulesForWrite(const Row *existing, const Row &row)
    {
        switch (table_.id) {
        case TableId::Interfaces:
            // Interfaces can be changed but not created by an edit, so a write without a stored
            // row is refused.
            if (existing == nullptr) {
                return refuseEdit(ErrorTag::InvalidValue, edit_.path, namesNoInterface("IfIndex", row.at("IfIndex")));
            }
            return {};
        case TableId::CellularChannel: return writeChannel(existing, row);
        case TableId::ZoneMember:
            // Only a new row is compared with the others; an existing one would match itself.
            if (existing == nullptr) {
                return checkOneZone(row);
            }
            return {};
        default: return {};
        }
    }

    Result writeChannel(const Row *existing, const Row &row)
    {
        // Needs an IfIndex that names an interface; write runs checkReferences first, which
        // confirms this for leaves marked Ref::IfIndex.
        const Row &carrier = *model_.interfaceRow(static_cast<uint32_t>(storedNumber(row.at("IfIndex"))));
        const std::string &carrierName = carrier.at("Name");
        if (!isCellularName(carrierName)) {
            return refuseEdit(ErrorTag::InvalidValue, edit_.path,
                              "IfIndex " + row.at("IfIndex") + " is " + carrierName + ", not a cellular interface");
        }
        if (row.count("CreateMode") == 0) {
            return refuseMissing(kApplicationLayer, edit_.path, "CreateMode", "a channel needs its CreateMode");
        }
        // An existing channel already has its interface, so only a changed CreateMode is refused
        // and nothing is added.
        if (existing != nullptr) {
            auto mode = existing->find("CreateMode");
            if (mode != existing->end() && mode->second != row.at("CreateMode")) {
                return refuseEdit(ErrorTag::OperationFailed, edit_.path, "a channel's CreateMode cannot change");
            }
            return {};
        }
        std::string channel = channelNameOf(carrierName, static_cast<uint32_t>(storedNumber(row.at("ChannelNum"))));
        if (model_.ifIndexOf(channel) != 0) {
            return refuseEdit(ErrorTag::OperationFailed, edit_.path, "interface " + channel + " exists already");
        }
        // Follows the last refusal, so a rejected channel leaves no interface behind. drop removes
        // the interface again under the same derived name.
        model_.addInterface(channel);
        return {};
    }

    // If interface 7 already has a member row, a new row for 7 is refused whichever zone it names.
    Result checkOneZone(const Row &row) const
    {
        for (const auto &[key, member] : rows_) {
            if (member.at("IfIndex") == row.at("IfIndex")) {
                return refuseEdit(ErrorTag::OperationFailed, edit_.path,
                                  "interface " + row.at("IfIndex") + " is already in zone " + member.at("ZoneName"));
            }
        }
        return {};
    }

    // row refers to the stored entry, so it must not be read after the erase; the channel name is
    // built beforehand for that reason.
    Result drop(const Row &row)
    {
        switch (table_.id) {
        case TableId::Interfaces:
            return refuseEdit(ErrorTag::OperationFailed, edit_.path,
                              "interface " + row.at("Name") + " belongs to the device and cannot be removed");
        case TableId::CellularChannel: {
            const Row &carrier = *model_.interfaceRow(static_cast<uint32_t>(storedNumber(row.at("IfIndex"))));
            std::string channel =
                channelNameOf(carrier.at("Name"), static_cast<uint32_t>(storedNumber(row.at("ChannelNum"))));
            rows_.erase(keyOf(table_, row));
            model_.removeInterface(model_.ifIndexOf(channel));
            return {};
        }
        default: rows_.erase(keyOf(table_, row)); return {};
        }
    }

    Model &model_;
    const RowEdit &edit_;
    const TableSpec &table_;
    Table &rows_;
};

} // namespace

// Stops at the first refusal. Rows applied before it stay in the given model, so a caller that
// needs all or nothing must be able to discard or restore that model.
Result applyEdits(Model &model, const EditPlan &plan)
{
    for (const RowEdit &edit : plan.rows) {
        if (Result result = RowEditor(model, edit).apply(); !result.ok()) {
            return result;
        }
    }
    return {};
}

} // namespace qx::sim
