/*
 * Turns a parsed edit-config element into a flat list of row edits, stopping at the first thing it
 * cannot accept. parseEditConfig checks the envelope, then ConfigWalker descends from top through
 * module and table to row and leaf, one method per level. The operation in force travels down by
 * value in an OpContext, so an attribute affects its own subtree and not its siblings. Stored rows
 * are not consulted here: whether a row exists matters only when the plan is applied. The plan is
 * complete only if the result is ok.
 */
#include "EditConfigParser.h"

#include <map>
#include <vector>

#include "Refusal.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

using Children = std::vector<const xmlNode *>;

constexpr std::string_view kEditConfigPath = "/rpc/edit-config";

struct OpName {
    std::string_view name;
    EditOp op;
};
constexpr OpName kOperationNames[] = {{"merge", EditOp::Merge},
                                      {"replace", EditOp::Replace},
                                      {"create", EditOp::Create},
                                      {"delete", EditOp::Delete},
                                      {"remove", EditOp::Remove}};
// Kept apart from the attribute names because the two sets differ: none is valid only as a
// default, while create, delete and remove are valid only as attributes.
constexpr OpName kDefaultOperationNames[] = {
    {"merge", EditOp::Merge}, {"replace", EditOp::Replace}, {"none", EditOp::None}};

// Under these operations a non-key leaf may come without a value, and an explicit one restricts
// what may be nested inside it.
bool dropsData(EditOp op)
{
    return op == EditOp::Delete || op == EditOp::Remove;
}

// The match is exact and case-sensitive. On failure op keeps the value the caller put there.
template <size_t N> bool lookupOp(const OpName (&names)[N], std::string_view text, EditOp &op)
{
    for (const OpName &entry : names) {
        if (entry.name == text) {
            op = entry.op;
            return true;
        }
    }
    return false;
}

// For faults in the configuration data from top downward, which are reported at the application
// layer.
Result refuseConfig(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kApplicationLayer, path, std::move(message));
}

// For faults in the elements around the configuration, which are reported at the protocol layer.
Result refuseEnvelope(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kProtocolLayer, path, std::move(message));
}

// Attributes of an envelope element: none are taken.
Result noAttributes(const xmlNode *node, const std::string &path)
{
    // libxml2 keeps namespace declarations in nsDef, not in properties, so an xmlns on the element
    // passes. Only the first attribute is named in the message.
    if (node->properties != nullptr) {
        return refuseEnvelope(ErrorTag::UnknownAttribute, path,
                              std::string(netconf::localName(node)) + " takes no attribute " +
                                  reinterpret_cast<const char *>(node->properties->name));
    }
    return {};
}

// The operation in force at an element, and whether an operation attribute
// (rather than the default operation) set it.
struct OpContext {
    EditOp op = EditOp::Merge;
    // Stays false for the default operation, so a delete that came in as the default can still be
    // overridden further down, while one set by an attribute cannot be turned into a merge.
    bool fromAttribute = false;
};

// Attributes of a configuration element: only the base namespace's operation.
// Sets Op to its value, else leaves the inherited operation.
Result readOperation(const xmlNode *node, const std::string &path, bool isKey, OpContext &op)
{
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        std::string_view name = reinterpret_cast<const char *>(attr->name);
        // An attribute without a prefix has no namespace in XML, so a bare operation="delete" is
        // refused here. Ignoring it would run the element under the inherited operation instead.
        bool inBase = attr->ns != nullptr && attr->ns->href != nullptr &&
                      reinterpret_cast<const char *>(attr->ns->href) == netconf::kBaseNamespace;
        if (name != "operation" || !inBase) {
            return refuseConfig(ErrorTag::UnknownAttribute, path,
                                std::string(netconf::localName(node)) + " takes no attribute " + std::string(name));
        }
        // A key leaf only identifies its row; the operation belongs on the row or on the other
        // leaves.
        if (isKey) {
            return refuseConfig(ErrorTag::BadAttribute, path, "a key leaf takes no operation");
        }
        std::string value = netconf::attributeValue(attr);
        EditOp given = EditOp::Merge;
        if (!lookupOp(kOperationNames, value, given)) {
            return refuseConfig(ErrorTag::BadAttribute, path, "unknown operation \"" + value + "\"");
        }
        // Inside a row marked delete, a leaf marked merge is refused because it would set data
        // that is going away, while a leaf marked remove passes. Only delete and remove reach the
        // message, which is why appending a "d" reads correctly.
        if (op.fromAttribute && dropsData(op.op) && !dropsData(given)) {
            return refuseConfig(ErrorTag::BadAttribute, path,
                                "operation " + value + " inside data being " + editOpName(op.op) + "d");
        }
        // Marks the operation as explicit, so the check above applies to everything nested below
        // this element.
        op = {given, true};
    }
    return {};
}

// An element with no children is accepted and yields an empty list, so an empty module or table
// simply adds no rows to the plan.
Result containerChildren(const xmlNode *node, const std::string &path, Children &children)
{
    if (!netconf::elementChildren(node, children)) {
        return refuseConfig(ErrorTag::BadElement, path, std::string(netconf::localName(node)) + " holds text");
    }
    return {};
}

// Called by each level for its children before it descends, so the walker's methods can assume
// that the node they are given is already in the configuration namespace.
Result checkNamespace(const xmlNode *node, const std::string &path, std::string_view configNamespace)
{
    if (netconf::namespaceOf(node) != configNamespace) {
        return refuseConfig(ErrorTag::UnknownNamespace, path,
                            std::string(netconf::localName(node)) + " is not in the namespace " +
                                std::string(configNamespace));
    }
    return {};
}

// Holds a view and a reference for the length of one walk; both the namespace text and the plan
// must outlive it.
struct ConfigWalker {
    std::string_view configNamespace;
    EditPlan &plan;

    // Checks one leaf and files it in the row, either as a key or as a leaf edit. op is a copy, so
    // an operation attribute here does not reach the next leaf. The row under construction and the
    // seen map are shared by all leaves of the same row.
    Result leaf(const xmlNode *node, const TableSpec &table, const std::string &path, OpContext op, RowEdit &row,
                std::map<std::string_view, bool> &seen)
    {
        std::string_view name = netconf::localName(node);
        const LeafSpec *def = table.leaf(name);
        if (def == nullptr) {
            return refuseConfig(ErrorTag::UnknownElement, path,
                                std::string(table.row) + " has no leaf " + std::string(name));
        }
        if (!def->writable) {
            return refuseConfig(ErrorTag::BadElement, path, std::string(name) + " is read-only");
        }
        // Indexing adds a false entry on first sight. A repeated leaf is refused rather than
        // letting the last one win, and for a key it would leave unclear which row is meant.
        if (seen[def->name]) {
            return refuseConfig(ErrorTag::BadElement, path, std::string(name) + " given twice");
        }
        seen[def->name] = true;
        bool isKey = table.isKey(name);
        if (Result result = readOperation(node, path, isKey, op); !result.ok()) {
            return result;
        }
        std::string text;
        if (!netconf::leafText(node, text)) {
            return refuseConfig(ErrorTag::BadElement, path, std::string(name) + " holds elements, not a value");
        }
        std::string canonical, reason;
        // Deleting a leaf needs no value, so an empty leaf under delete passes with an empty
        // canonical value. A value that is given is still checked, and a key must be valid under
        // every operation because it selects the row.
        bool valueOptional = !isKey && dropsData(op.op) && text.empty();
        if (!valueOptional && !canonicalValue(*def, text, canonical, reason)) {
            return refuseConfig(ErrorTag::InvalidValue, path, std::string(name) + " \"" + text + "\" " + reason);
        }
        // Keys go into their own map and never into the leaf edits, so applying the edits cannot
        // change the key of a row.
        if (isKey) {
            row.keys[std::string(name)] = canonical;
        } else {
            // The canonical form is stored, not the text as sent, and the path is kept so that a
            // later refusal can point at this leaf.
            row.leaves.push_back({def, op.op, canonical, path});
        }
        return {};
    }

    // Builds the edit in a local row and adds it to the plan only when all its leaves and keys
    // have passed. The row points at the table, and its leaf edits at that table's leaf
    // definitions, so the table must outlive the plan.
    Result rowElement(const xmlNode *node, const TableSpec &table, const std::string &path, OpContext op)
    {
        RowEdit row;
        row.table = &table;
        row.path = path;
        if (Result result = readOperation(node, path, false, op); !result.ok()) {
            return result;
        }
        // Taken before the leaves are read: the row keeps its own operation even if each leaf
        // carries a different one. A row under none with one leaf under merge is planned exactly
        // so.
        row.op = op.op;
        Children leaves;
        if (Result result = containerChildren(node, path, leaves); !result.ok()) {
            return result;
        }
        std::map<std::string_view, bool> seen;
        for (const xmlNode *leafNode : leaves) {
            std::string leafPath = path + "/" + std::string(netconf::localName(leafNode));
            if (Result result = checkNamespace(leafNode, leafPath, configNamespace); !result.ok()) {
                return result;
            }
            if (Result result = leaf(leafNode, table, leafPath, op, row, seen); !result.ok()) {
                return result;
            }
        }
        // Checked after all leaves because keys may stand anywhere in the row. Code that applies
        // the plan can therefore look up each key without testing for it.
        for (std::string_view key : table.keys) {
            if (row.keys.count(std::string(key)) == 0) {
                return refuseConfig(ErrorTag::MissingElement, path,
                                    std::string(table.row) + " needs its key leaf " + std::string(key));
            }
        }
        // Rows are appended in document order, which is also the order they will be applied in.
        plan.rows.push_back(std::move(row));
        return {};
    }

    // Looks the table up by module and name together, then reads its rows. An operation attribute
    // on the table only becomes the inherited operation of the rows listed: a table marked delete
    // with no rows inside deletes nothing.
    Result tableElement(const xmlNode *node, std::string_view module, const std::string &path, OpContext op)
    {
        std::string_view name = netconf::localName(node);
        const TableSpec *table = findTable(module, name);
        if (table == nullptr) {
            return refuseConfig(ErrorTag::UnknownElement, path,
                                std::string(module) + " has no table " + std::string(name));
        }
        if (Result result = readOperation(node, path, false, op); !result.ok()) {
            return result;
        }
        Children rows;
        if (Result result = containerChildren(node, path, rows); !result.ok()) {
            return result;
        }
        for (const xmlNode *rowNode : rows) {
            std::string rowPath = path + "/" + std::string(netconf::localName(rowNode));
            if (Result result = checkNamespace(rowNode, rowPath, configNamespace); !result.ok()) {
                return result;
            }
            // The namespace was checked just before, so a row that fails here has the wrong name
            // in the right namespace.
            if (netconf::localName(rowNode) != table->row) {
                return refuseConfig(ErrorTag::UnknownElement, rowPath,
                                    std::string(name) + " holds " + std::string(table->row) + " rows only");
            }
            if (Result result = rowElement(rowNode, *table, rowPath, op); !result.ok()) {
                return result;
            }
        }
        return {};
    }

    // The module name is checked before attributes and children, so an unknown module is reported
    // as such whatever it contains. The name is passed on because tables are looked up within
    // their module.
    Result moduleElement(const xmlNode *node, const std::string &path, OpContext op)
    {
        std::string_view name = netconf::localName(node);
        if (!isKnownModule(name)) {
            return refuseConfig(ErrorTag::UnknownElement, path, "the router has no module " + std::string(name));
        }
        if (Result result = readOperation(node, path, false, op); !result.ok()) {
            return result;
        }
        Children tables;
        if (Result result = containerChildren(node, path, tables); !result.ok()) {
            return result;
        }
        for (const xmlNode *tableNode : tables) {
            std::string tablePath = path + "/" + std::string(netconf::localName(tableNode));
            if (Result result = checkNamespace(tableNode, tablePath, configNamespace); !result.ok()) {
                return result;
            }
            if (Result result = tableElement(tableNode, name, tablePath, op); !result.ok()) {
                return result;
            }
        }
        return {};
    }

    // Entry point of the walk; the caller has already checked the name and namespace of this
    // element. A top without modules succeeds and leaves the plan empty.
    Result top(const xmlNode *node, const std::string &path, OpContext op)
    {
        if (Result result = readOperation(node, path, false, op); !result.ok()) {
            return result;
        }
        Children modules;
        if (Result result = containerChildren(node, path, modules); !result.ok()) {
            return result;
        }
        for (const xmlNode *moduleNode : modules) {
            std::string modulePath = path + "/" + std::string(netconf::localName(moduleNode));
            if (Result result = checkNamespace(moduleNode, modulePath, configNamespace); !result.ok()) {
                return result;
            }
            if (Result result = moduleElement(moduleNode, modulePath, op); !result.ok()) {
                return result;
            }
        }
        return {};
    }
};

} // namespace

// Checks target from the outside in; the child count is settled before the first child is read.
Result checkTarget(const xmlNode *target, const std::string &path)
{
    Children children;
    if (!netconf::elementChildren(target, children)) {
        return refuseEnvelope(ErrorTag::BadElement, path, "target holds text");
    }
    if (Result result = noAttributes(target, path); !result.ok()) {
        return result;
    }
    // No child gives missing-element; two children give bad-element, even if both are running.
    if (children.size() != 1) {
        return refuseEnvelope(children.empty() ? ErrorTag::MissingElement : ErrorTag::BadElement, path,
                              "target must name one datastore");
    }
    const xmlNode *datastore = children[0];
    std::string datastorePath = path + "/" + std::string(netconf::localName(datastore));
    if (netconf::namespaceOf(datastore) != netconf::kBaseNamespace || netconf::localName(datastore) != "running") {
        return refuseEnvelope(ErrorTag::InvalidValue, datastorePath, "the router has only the running datastore");
    }
    Children inner;
    if (!netconf::elementChildren(datastore, inner) || !inner.empty()) {
        return refuseEnvelope(ErrorTag::BadElement, datastorePath, "running must be empty");
    }
    return noAttributes(datastore, datastorePath);
}

namespace {

// Writes op as soon as the word is recognised, before the attribute check, so the value counts
// only if the result is ok.
Result readDefaultOperation(const xmlNode *node, const std::string &path, EditOp &op)
{
    std::string text;
    if (!netconf::leafText(node, text)) {
        return refuseEnvelope(ErrorTag::BadElement, path, "default-operation holds elements");
    }
    if (!lookupOp(kDefaultOperationNames, text, op)) {
        return refuseEnvelope(ErrorTag::InvalidValue, path,
                              "default-operation \"" + text + "\" is not merge, replace or none");
    }
    return noAttributes(node, path);
}

// Sets top only once config is known to hold exactly one element. The checks on config itself are
// protocol errors; from the top element on, a wrong name or namespace is an application error.
Result findTop(const xmlNode *config, const std::string &path, std::string_view configNamespace, const xmlNode *&top)
{
    Children children;
    if (!netconf::elementChildren(config, children)) {
        return refuseEnvelope(ErrorTag::BadElement, path, "config holds text");
    }
    if (Result result = noAttributes(config, path); !result.ok()) {
        return result;
    }
    if (children.size() != 1) {
        return refuseEnvelope(children.empty() ? ErrorTag::MissingElement : ErrorTag::BadElement, path,
                              "config must hold exactly one top element");
    }
    top = children[0];
    std::string topPath = path + "/" + std::string(netconf::localName(top));
    if (netconf::localName(top) != "top") {
        return refuseConfig(ErrorTag::UnknownElement, topPath, "config must hold a top element");
    }
    return checkNamespace(top, topPath, configNamespace);
}

} // namespace

// Collects the children first and checks them afterwards in a fixed order, so the request may list
// them in any order. Rows parsed before a refusal may remain in the plan, so a caller must not
// apply it unless the result is ok.
Result parseEditConfig(const xmlNode *editConfig, std::string_view configNamespace, EditOp defaultOp, EditPlan &plan)
{
    const std::string path(kEditConfigPath);
    if (Result result = noAttributes(editConfig, path); !result.ok()) {
        return result;
    }
    Children children;
    if (!netconf::elementChildren(editConfig, children)) {
        return refuseEnvelope(ErrorTag::BadElement, path, "edit-config holds text");
    }
    const xmlNode *target = nullptr;
    const xmlNode *config = nullptr;
    const xmlNode *defaultOperation = nullptr;
    for (const xmlNode *child : children) {
        std::string_view name = netconf::localName(child);
        std::string childPath = path + "/" + std::string(name);
        // Picks the variable that belongs to the element's name; null means that the name is not
        // one edit-config takes.
        const xmlNode **slot = name == "target"              ? &target
                               : name == "config"            ? &config
                               : name == "default-operation" ? &defaultOperation
                                                             : nullptr;
        // An unrecognised name gives unknown-element; a known name such as target in a foreign
        // namespace gives unknown-namespace.
        if (slot == nullptr || netconf::namespaceOf(child) != netconf::kBaseNamespace) {
            return refuseEnvelope(slot == nullptr ? ErrorTag::UnknownElement : ErrorTag::UnknownNamespace, childPath,
                                  "edit-config takes target, default-operation and config only");
        }
        // A slot that is already filled means a repeated element. Without this test a second
        // config would silently replace the first.
        if (*slot != nullptr) {
            return refuseEnvelope(ErrorTag::BadElement, childPath, std::string(name) + " given twice");
        }
        *slot = child;
    }
    if (target == nullptr || config == nullptr) {
        return refuseEnvelope(ErrorTag::MissingElement, path,
                              std::string("edit-config needs ") + (target == nullptr ? "a target" : "a config"));
    }
    if (Result result = checkTarget(target, path + "/target"); !result.ok()) {
        return result;
    }
    // The caller's default holds unless the request carries its own default-operation.
    EditOp op = defaultOp;
    if (defaultOperation != nullptr) {
        if (Result result = readDefaultOperation(defaultOperation, path + "/default-operation", op); !result.ok()) {
            return result;
        }
    }
    const xmlNode *top = nullptr;
    std::string configPath = path + "/config";
    if (Result result = findTop(config, configPath, configNamespace, top); !result.ok()) {
        return result;
    }
    // The false flag marks the operation as a default, which leaves every element below free to
    // choose another.
    ConfigWalker walker{configNamespace, plan};
    return walker.top(top, configPath + "/top", OpContext{op, false});
}

// Accepts a module name, module/table, or the table's full path, and compares whole strings: a
// partial table name matches nothing. Any planned row counts, whatever its operation, and an empty
// plan touches nothing.
bool EditPlan::touches(const std::string &name) const
{
    for (const RowEdit &row : rows) {
        const TableSpec &table = *row.table;
        if (name == table.module || name == std::string(table.module) + "/" + std::string(table.table) ||
            name == table.path()) {
            return true;
        }
    }
    return false;
}

} // namespace qx::sim
