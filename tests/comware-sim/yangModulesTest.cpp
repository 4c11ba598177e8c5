// The router's YANG modules against what the router models: every table of
// its schema is a list with the same keys and leaves, each leaf with the
// type, range, length, characters and default the router enforces, and
// config false exactly where the router refuses to write; the data module is
// all state. The module's own requests are valid edit-config content of the
// configuration module.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Schema.h"
#include "childRun.h"
#include "qxNetconf/Xml.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

namespace netconf = qx::netconf;

constexpr std::string_view kYinNamespace = "urn:ietf:params:xml:ns:yang:yin:1";
// The macros have to expand to string literals, as they are joined with their neighbours at
// compile time. The revision is part of the file name, so a new revision needs a renamed module
// and a new macro value together.
const std::string kConfigModule = QX_TEST_YANG_DIR "/qx-comware-config@" QX_TEST_YANG_REVISION ".yang";
const std::string kDataModule = QX_TEST_YANG_DIR "/qx-comware-data@" QX_TEST_YANG_REVISION ".yang";
const std::string kIetfNetconf = QX_TEST_IETF_YANG_DIR "/ietf-netconf@2011-06-01.yang";

// A leaf as the module has it, types resolved to their statements.
struct YinLeaf {
    // A statement the leaf does not have leaves its field empty, so an expected empty text also
    // checks that the statement is absent.
    std::string name;
    std::string type;
    std::string range;
    std::string length;
    std::string pattern;
    std::string defaultValue;
    bool config = true;
};

struct YinList {
    std::string key;
    std::vector<YinLeaf> leaves;
};

struct YinModule {
    // The map keeps its paths sorted, which lets the comparison with the router's tables sort only
    // the router's side.
    std::map<std::string, YinList> lists; // by path below top: "DDR/DDRDialNumber/DialNumber"
    std::vector<std::string> strays;      // what is neither structure nor a row's leaf
};

const xmlNode *yinChild(const xmlNode *node, std::string_view name)
{
    return netconf::childElement(node, name, kYinNamespace);
}

// A null node and a missing attribute both give an empty string, so callers can pass on the result
// of a lookup that found nothing.
std::string yinAttribute(const xmlNode *node, const char *attribute)
{
    std::string value;
    if (node != nullptr) {
        netconf::attributeValue(node, attribute, value);
    }
    return value;
}

// In YANG a node without its own config statement takes the value of its parent, so the value is
// handed down the tree and replaced only where a statement stands.
bool configOf(const xmlNode *node, bool inherited)
{
    const xmlNode *config = yinChild(node, "config");
    return config == nullptr ? inherited : yinAttribute(config, "value") == "true";
}

YinLeaf readLeaf(const xmlNode *leaf, bool inherited)
{
    YinLeaf read;
    read.name = yinAttribute(leaf, "name");
    const xmlNode *type = yinChild(leaf, "type");
    read.type = yinAttribute(type, "name");
    read.range = yinAttribute(yinChild(type, "range"), "value");
    read.length = yinAttribute(yinChild(type, "length"), "value");
    read.pattern = yinAttribute(yinChild(type, "pattern"), "value");
    read.defaultValue = yinAttribute(yinChild(leaf, "default"), "value");
    read.config = configOf(leaf, inherited);
    return read;
}

// Depth 0 is top, 1 a module, 2 a table, 3 its row list.
void walk(const xmlNode *node, const std::string &path, int depth, bool config, YinModule &module)
{
    // Starts at the module's root element. The container top adds nothing to the path, so the
    // containers DDR and DDRDialNumber and the list DialNumber give DDR/DDRDialNumber/DialNumber,
    // with the list found at depth 3.
    for (const xmlNode *child : netconf::elementChildrenOf(node)) {
        std::string_view kind = netconf::localName(child);
        std::string name = yinAttribute(child, "name");
        std::string childPath = path.empty() ? name : path;
        if (!path.empty()) {
            childPath.append("/").append(name);
        }
        bool childConfig = configOf(child, config);
        if (kind == "container" && depth < 3 && (depth > 0 || name == "top")) {
            walk(child, depth == 0 ? "" : childPath, depth + 1, childConfig, module);
        } else if (kind == "list" && depth == 3) {
            YinList &list = module.lists[childPath];
            list.key = yinAttribute(yinChild(child, "key"), "value");
            for (const xmlNode *leaf : netconf::elementChildrenOf(child)) {
                std::string_view leafKind = netconf::localName(leaf);
                if (leafKind == "leaf") {
                    list.leaves.push_back(readLeaf(leaf, childConfig));
                } else if (leafKind != "key" && leafKind != "description") {
                    // Another list, a container or a leaf-list inside a row has no counterpart in
                    // a table of leaves, so it is recorded and later fails the test instead of
                    // being passed over.
                    module.strays.push_back(childPath + ": " + std::string(leafKind));
                }
            }
        } else if (kind == "container" || kind == "list" || kind == "leaf" || kind == "leaf-list" || kind == "choice" ||
                   kind == "uses" || kind == "augment" || kind == "anyxml" || kind == "anydata") {
            // Data nodes at the wrong depth end up here, such as a container below a table, a list
            // above one or a second container beside top. Other statements, such as a description,
            // are ignored.
            module.strays.push_back(childPath + ": " + std::string(kind));
        }
    }
}

// The module as yanglint compiles and prints it in YIN.
bool readModule(const std::string &path, YinModule &module)
{
    ChildRun run = runChild(QX_TEST_YANGLINT, {"yanglint", "-f", "yin", "-p", QX_TEST_IETF_YANG_DIR, path});
    if (!run.finished || run.exitStatus != 0) {
        // Records the failure without leaving the function. The false result then lets the
        // ASSERT_TRUE of the caller end the test before an empty module is compared.
        ADD_FAILURE() << "yanglint -f yin " << path << ": " << run.exitStatus << "\n" << run.err;
        return false;
    }
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(run.out, error);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const xmlNode *top = yinChild(root, "container");
    if (top == nullptr || yinAttribute(top, "name") != "top") {
        ADD_FAILURE() << path << ": no container top in\n" << run.out << error;
        return false;
    }
    // Begins with config true, the YANG default, so a module counts as writable until a config
    // statement in it says otherwise.
    walk(root, "", 0, true, module);
    return true;
}

std::string expectedRange(const LeafSpec &def)
{
    // A range of one value is written as that value alone: bounds 1 and 8 give 1..8, while 2 and 2
    // give 2.
    return def.min == def.max ? std::to_string(def.min) : std::to_string(def.min) + ".." + std::to_string(def.max);
}

int64_t largestOf(const std::string &type)
{
    static const std::map<std::string, int64_t> kLargest = {{"uint8", 255}, {"uint16", 65535}, {"uint32", 4294967295}};
    auto found = kLargest.find(type);
    // A type outside the map gives -1, which is below any maximum that is not negative, so the
    // check for a wide enough type fails on it.
    return found == kLargest.end() ? -1 : found->second;
}

// The pattern lets a character through exactly when the router takes it.
void expectSameCharacters(const std::string &where, const LeafSpec &def, const std::string &pattern)
{
    std::regex compiled(pattern);
    // Goes through the 128 ASCII codes one at a time, control characters and NUL included. Each is
    // a whole value and regex_match has to cover all of it, as YANG patterns do. A leaf without a
    // pattern gives an empty expression, which matches none of them, so the check fails for each
    // character the router takes.
    for (int c = 0; c < 0x80; ++c) {
        std::string one(1, static_cast<char>(c));
        std::string canonical, reason;
        bool taken = canonicalValue(def, one, canonical, reason);
        EXPECT_EQ(std::regex_match(one, compiled), taken) << where << ": character " << c << " against " << pattern;
    }
}

void expectLeafAsModelled(const std::string &where, const LeafSpec &def, const YinLeaf &leaf)
{
    EXPECT_EQ(leaf.defaultValue, std::string(def.fallback)) << where;
    switch (def.kind) {
    case ValueKind::Number:
        // Only asks that the type is wide enough, so uint32 would pass for a maximum of 255. The
        // exact bounds are checked by the range below.
        EXPECT_GE(largestOf(leaf.type), def.max) << where << ": " << leaf.type;
        EXPECT_EQ(leaf.range, expectedRange(def)) << where;
        break;
    case ValueKind::Boolean: EXPECT_EQ(leaf.type, "boolean") << where; break;
    case ValueKind::Text:
        EXPECT_EQ(leaf.type, "string") << where;
        // For text the min and max of the model count characters, so they are compared with the
        // length statement and not with a range.
        EXPECT_EQ(leaf.length, expectedRange(def)) << where;
        expectSameCharacters(where, def, leaf.pattern);
        break;
    }
}

// ConfigModule: leaves are config exactly where the router writes them;
// else (the data module) every leaf is state.
void expectTablesAsModelled(const YinModule &module, bool configModule)
{
    EXPECT_TRUE(module.strays.empty()) << ::testing::PrintToString(module.strays);
    std::vector<std::string> inModule;
    for (const auto &[path, list] : module.lists) {
        inModule.push_back(path);
    }
    std::vector<std::string> modelled;
    for (const TableSpec &table : allTables()) {
        modelled.push_back(table.path());
    }
    std::sort(modelled.begin(), modelled.end());
    // Comparing the full lists finds a table missing from the module as well as one the router
    // does not have.
    EXPECT_EQ(inModule, modelled);

    for (const TableSpec &table : allTables()) {
        auto found = module.lists.find(table.path());
        if (found == module.lists.end()) {
            // The missing table has already been reported by the comparison above; skipping it
            // keeps the iterator at the end from being used.
            continue;
        }
        const YinList &list = found->second;
        std::string keys;
        for (std::string_view key : table.keys) {
            // YANG names the keys of a list in one text with spaces between them, so two keys A
            // and B have to read "A B", in the same order as the table has them.
            keys += (keys.empty() ? "" : " ") + std::string(key);
        }
        EXPECT_EQ(list.key, keys) << table.path();
        std::vector<std::string> names, modelledNames;
        for (const YinLeaf &leaf : list.leaves) {
            names.push_back(leaf.name);
        }
        for (const LeafSpec &def : table.leaves) {
            modelledNames.emplace_back(def.name);
        }
        // Compares the order of the leaves too, not just the set of names. A leaf unknown to the
        // router fails here, which is why the loop below may skip it.
        EXPECT_EQ(names, modelledNames) << table.path();
        for (const YinLeaf &leaf : list.leaves) {
            const LeafSpec *def = table.leaf(leaf.name);
            if (def == nullptr) {
                continue;
            }
            std::string where = table.path() + "/" + leaf.name;
            EXPECT_EQ(leaf.config, configModule && def->writable) << where;
            expectLeafAsModelled(where, *def, leaf);
        }
    }
}

TEST(YangModules, ConfigurationModuleHoldsWhatTheRouterModels)
{
    YinModule module;
    ASSERT_TRUE(readModule(kConfigModule, module));
    expectTablesAsModelled(module, true);
}

TEST(YangModules, DataModuleHoldsWhatTheRouterModelsAllOfItState)
{
    YinModule module;
    ASSERT_TRUE(readModule(kDataModule, module));
    expectTablesAsModelled(module, false);
}

// The config element's top of an rpc, with the namespaces in scope it uses.
std::string configContent(const std::string &rpc)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(rpc, error);
    const xmlNode *top = netconf::findElement(xmlDocGetRootElement(doc.get()), "top");
    if (top == nullptr) {
        ADD_FAILURE() << "no top in " << rpc;
        return {};
    }
    xmlBuffer *buffer = xmlBufferCreate();
    // Copies top with all its descendants. The copy is not linked into the document, so it has to
    // be freed separately. The cast is needed because libxml2 takes a pointer that is not const.
    xmlNode *copy = xmlDocCopyNode(const_cast<xmlNode *>(top), doc.get(), 1);
    // Declarations made on elements above top would be missing once it is printed alone; this puts
    // those it uses on the copy.
    xmlReconciliateNs(doc.get(), copy);
    xmlNodeDump(buffer, doc.get(), copy, 0, 0);
    std::string text(reinterpret_cast<const char *>(xmlBufferContent(buffer)));
    xmlFreeNode(copy);
    xmlBufferFree(buffer);
    return text;
}

TEST(YangModules, TheModulesRequestsAreValidEditContent)
{
    ScratchDir dir;
    for (const ModuleRequest &request : initializationOrder) {
        SCOPED_TRACE(request.name);
        std::string file = dir.file(std::string(request.name) + ".xml");
        writeFile(file, configContent(fill(request, 5)));
        // With -t edit the file is read as the content of an edit-config, where a request may hold
        // part of the data and carry operation attributes. Those attributes are defined in
        // ietf-netconf, so that module is loaded beside the configuration module.
        ChildRun run = runChild(QX_TEST_YANGLINT, {"yanglint", "-t", "edit", "-p", QX_TEST_IETF_YANG_DIR, kIetfNetconf,
                                                   kConfigModule, file});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // Output on the error stream fails the test even when the exit status is 0, so a mere
        // warning is noticed as well.
        EXPECT_EQ(run.err, "");
    }
}

// The check above is only as good as yanglint's refusal of a value the
// router refuses too.
TEST(YangModules, EditContentOutsideTheModuleIsRefused)
{
    ScratchDir dir;
    std::string file = dir.file("bad.xml");
    // Everything but the x in the number follows the form of the module's own request, which
    // leaves the value as the one reason for a refusal.
    writeFile(file, "<top xmlns='" QX_COMWARE_CONFIG_NS_DEFAULT "'><DDR><DDRDialNumber><DialNumber><IfIndex>5</IfIndex>"
                    "<Num>*99x</Num></DialNumber></DDRDialNumber></DDR></top>");
    ChildRun run = runChild(QX_TEST_YANGLINT,
                            {"yanglint", "-t", "edit", "-p", QX_TEST_IETF_YANG_DIR, kIetfNetconf, kConfigModule, file});
    EXPECT_TRUE(run.finished);
    EXPECT_NE(run.exitStatus, 0);
    // A status other than 0 could also come from a module that was not found. Requiring the value
    // in the message ties the refusal to the number.
    EXPECT_NE(run.err.find("*99x"), std::string::npos) << run.err;
}

} // namespace
} // namespace qx::sim::test
