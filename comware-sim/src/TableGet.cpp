/*
 * Turns a parsed get into the text of its reply. getData checks the shape of the operation,
 * readFilterParameter makes its filter a Selection, and selectedTop walks the tables in path
 * order, taking the rows of each selected one from tableRows. There a RowAnswer gathers what the
 * table's row filters ask of one row, through RowAnswers::add, before RowAnswers::append writes
 * that row once. The DataQuery goes down by reference, and its view limits the leaves for matching
 * as well as for output.
 */
#include "TableGet.h"

#include <algorithm>
#include <vector>

#include "MonitoringReplies.h"
#include "Refusal.h"
#include "RpcEnvelope.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kGetPath = "/rpc/get";
constexpr std::string_view kFilter = "filter";
constexpr std::string_view kLookupLeaf = "Name";

// The state file's order of tables: by path.
const std::vector<const TableSpec *> &tablesByPath()
{
    // Sorted once, on the first call. It keeps pointers to the elements of allTables(), so these
    // must stay in place for the rest of the run.
    static const std::vector<const TableSpec *> tables = [] {
        std::vector<const TableSpec *> sorted;
        for (const TableSpec &def : allTables()) {
            sorted.push_back(&def);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const TableSpec *a, const TableSpec *b) { return a->path() < b->path(); });
        return sorted;
    }();
    return tables;
}

// The leaves of one row an answer holds, gathered over the row filters
// that match it.
struct RowAnswer {
    // The row is answered at all; whole and leaves only say how much of it.
    bool matched = false;
    bool whole = false;
    std::set<std::string> leaves;
};

// Holds references only, so the table and the query must outlive it.
class RowAnswers {
  public:
    RowAnswers(const TableSpec &def, const DataQuery &query) : def_(def), query_(query) {}

    bool inView(const LeafSpec &leafRule) const
    {
        return query_.view == LeafView::Everything || leafRule.writable;
    }

    // A leaf outside the view counts as absent, so a filter can neither match nor select by a
    // value the reply would not show.
    bool present(const Row &row, const std::string &leaf) const
    {
        const LeafSpec *leafRule = def_.leaf(leaf);
        return leafRule != nullptr && inView(*leafRule) && row.count(leaf) != 0;
    }

    // Every content match must hold; with none, the row passes this test and add decides by the
    // selections.
    bool matches(const Row &row, const RowFilter &filter) const
    {
        if (filter.matchesNothing) {
            return false;
        }
        for (const auto &[name, value] : filter.match) {
            if (!present(row, name) || row.at(name) != value) {
                return false;
            }
        }
        // The lookup comes last, so it is asked only about a row that already agrees with the
        // filter. Another table, a filter without a Name match or a query without a lookup passes
        // at once.
        auto name = filter.match.find(std::string(kLookupLeaf));
        return def_.id != TableId::Interfaces || name == filter.match.end() || !query_.found ||
               query_.found(name->second);
    }

    void add(const Row &row, const RowFilter &filter, RowAnswer &answer) const
    {
        if (!matches(row, filter)) {
            return;
        }
        // One whole-row filter settles the row: whole is never reset, and the leaves of other
        // filters no longer narrow it.
        if (filter.wholeRow) {
            answer.matched = answer.whole = true;
            return;
        }
        // A row filter of selections alone answers the rows that hold one of them.
        bool selectsSome = !filter.match.empty();
        for (const std::string &leaf : filter.select) {
            selectsSome = selectsSome || present(row, leaf);
        }
        // For selections A and B without a content match, a row holding just B is answered, and
        // one holding neither is left out.
        if (!selectsSome) {
            return;
        }
        answer.matched = true;
        // Leaves matched on are answered too: a filter with A=1 that selects B collects both A and
        // B.
        for (const auto &[name, value] : filter.match) {
            answer.leaves.insert(name);
        }
        answer.leaves.insert(filter.select.begin(), filter.select.end());
    }

    void append(const Row &row, const RowAnswer &answer, std::string &text) const
    {
        text += "<" + std::string(def_.row) + ">";
        // The schema's order decides the output, not the filter's. Key leaves are wanted even if
        // no filter names them; the view and the row's content still apply to each leaf.
        for (const LeafSpec &leafRule : def_.leaves) {
            std::string leaf(leafRule.name);
            bool wanted = answer.whole || def_.isKey(leaf) || answer.leaves.count(leaf) != 0;
            auto value = row.find(leaf);
            if (wanted && inView(leafRule) && value != row.end()) {
                text += netconf::textElement(leafRule.name, value->second);
            }
        }
        text += "</" + std::string(def_.row) + ">";
    }

  private:
    const TableSpec &def_;
    const DataQuery &query_;
};

std::string tableRows(const TableSpec &def, const std::vector<RowFilter> &filters, const Model &model,
                      const DataQuery &query)
{
    RowAnswers answers(def, query);
    std::string rows;
    // Filters are the inner loop, so a row that several of them match appears once, with their
    // selections merged.
    for (const auto &[key, row] : model.table(def.id)) {
        RowAnswer answer;
        for (const RowFilter &filter : filters) {
            answers.add(row, filter, answer);
        }
        if (answer.matched) {
            answers.append(row, answer, rows);
        }
    }
    return rows;
}

} // namespace

std::string selectedTop(const Selection &selection, const Model &model, const DataQuery &query)
{
    std::string modules;
    std::string_view openModule;
    for (const TableSpec *def : tablesByPath()) {
        auto filters = selection.find(def->id);
        if (filters == selection.end()) {
            continue;
        }
        std::string rows = tableRows(*def, filters->second, model, query);
        // Skipped before any module is opened, so a table without answered rows leaves no empty
        // element behind.
        if (rows.empty()) {
            continue;
        }
        // Tables of one module must be adjacent in the path order, or its element would open
        // twice. Tables of modules A, A, B give one A element around two tables, then one B
        // element.
        if (openModule != def->module) {
            if (!openModule.empty()) {
                modules += "</" + std::string(openModule) + ">";
            }
            openModule = def->module;
            modules += "<" + std::string(openModule) + ">";
        }
        std::string table(def->table);
        modules.append("<").append(table).append(">").append(rows).append("</").append(table).append(">");
    }
    if (modules.empty()) {
        return {};
    }
    return "<top xmlns='" + netconf::xmlEscape(query.ns) + "'>" + modules + "</" + std::string(openModule) + "></top>";
}

std::string dataElement(const std::string &content)
{
    return content.empty() ? "<data/>" : "<data>" + content + "</data>";
}

Result readFilterParameter(const xmlNode *filter, const std::string &path, std::string_view ns, Selection &selection)
{
    if (filter == nullptr) {
        selection = everything();
        return {};
    }
    return readSubtreeFilter(filter, path, ns, selection);
}

Result getData(const xmlNode *get, const Model &model, std::string_view dataNamespace, const LookupFilter &found,
               const ModuleCatalog *served, std::string &data)
{
    const std::string path(kGetPath);
    if (Result result = checkNoAttributes(get, path); !result.ok()) {
        return result;
    }
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(get, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, path, "get holds text");
    }
    const xmlNode *filter = nullptr;
    for (const xmlNode *child : children) {
        std::string childPath = path + "/" + std::string(netconf::localName(child));
        if (netconf::localName(child) != kFilter) {
            return refuse(ErrorTag::UnknownElement, kProtocolLayer, childPath, "get takes a filter only");
        }
        if (netconf::namespaceOf(child) != netconf::kBaseNamespace) {
            return refuseNamespace(kProtocolLayer, childPath, netconf::namespaceOf(child), "get takes a filter only");
        }
        if (filter != nullptr) {
            return refuse(ErrorTag::BadElement, kProtocolLayer, childPath, "filter given twice");
        }
        filter = child;
    }
    Selection selection;
    if (Result result = readFilterParameter(filter, path + "/filter", dataNamespace, selection); !result.ok()) {
        return result;
    }
    // The query lives until this statement ends, which is long enough for the references taken to
    // it.
    std::string content = selectedTop(selection, model, DataQuery{dataNamespace, LeafView::Everything, found});
    if (served != nullptr) {
        // Takes the filter element itself, possibly null, since Selection is keyed by table and
        // cannot carry a request for the schemas list.
        content += netconfStateOfGet(*served, filter);
    }
    // Written on success only; a refusal leaves the caller's data as it was.
    data = dataElement(content);
    return {};
}

} // namespace qx::sim
