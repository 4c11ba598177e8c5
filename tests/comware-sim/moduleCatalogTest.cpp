// The module catalogue read from folders of module files: what it takes from
// each file, how it follows imports, and the files it refuses to serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxComwareSim/ModuleCatalog.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Loads small YANG modules from a scratch folder into a ModuleCatalog and checks what it lists,
// what it refuses and how a Router serves the result. Each test fills its own ScratchDir through
// writeOwnModules, then loads it together with the folder of IETF modules. The build supplies the
// revision once; it goes into both the file names and the revision statements, so the two agree
// unless a case breaks the match on purpose.
const std::string kRevision = QX_TEST_YANG_REVISION;

// The text carries this name while the caller picks the file name, so the two can differ. For a
// name a, the namespace becomes urn:test:a.
std::string module(const std::string &name, const std::string &body)
{
    return "module " + name + " {\n  namespace \"urn:test:" + name + "\";\n  prefix x;\n" + body + "\n}\n";
}

// The router's two modules in Dir, the configuration one as given (none
// when empty).
void writeOwnModules(const ScratchDir &dir, const std::string &configText)
{
    // The Missing case depends on an empty text writing no file, not an empty one.
    if (!configText.empty()) {
        writeFile(dir.file("qx-comware-config@" + kRevision + ".yang"), configText);
    }
    // This module is well formed in every test, so a refused load comes from the configuration
    // module.
    writeFile(dir.file("qx-comware-data@" + kRevision + ".yang"),
              module("qx-comware-data", "  revision " + kRevision + ";"));
}

TEST(ModuleCatalog, ReadsNamesRevisionsNamespacesAndFollowsImports)
{
    // Of the two real revision statements the second is expected; a reader that stopped at the
    // first would report 2001-01-01. The quoted braces come closing one first and would end the
    // module early if they counted.
    ScratchDir dir;
    // Comments and quoted text that look like statements are no statements.
    writeOwnModules(dir,
                    module("qx-comware-config", "  /* import fake { prefix f; } */ // revision 2099-01-01;\n"
                                                "  description \"revision 2098-01-01; } {\" + 'more';\n"
                                                "  import ietf-yang-types { prefix yang; revision-date 2013-07-15; }\n"
                                                "  revision 2001-01-01 { description \"older\"; }\n"
                                                "  revision " +
                                                    kRevision + ";"));
    ModuleCatalog catalog;
    std::string error;
    ASSERT_TRUE(catalog.load({dir.file(""), QX_TEST_IETF_YANG_DIR}, error)) << error;
    std::vector<std::string> names;
    for (const YangModule &each : catalog.modules()) {
        names.push_back(each.name + "@" + each.revision);
    }
    // The order counts as well. The test's own texts import only ietf-yang-types; the other three
    // IETF modules are listed without being named there.
    EXPECT_EQ(names, (std::vector<std::string>{"qx-comware-config@" + kRevision, "qx-comware-data@" + kRevision,
                                               "ietf-netconf@2011-06-01", "ietf-netconf-monitoring@2010-10-04",
                                               "ietf-yang-types@2013-07-15", "ietf-inet-types@2013-07-15"}));
    // An empty revision asks by name alone; a revision given must be the one listed, not an older
    // one from the module's history.
    const YangModule *config = catalog.find("qx-comware-config", "");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->ns, "urn:test:qx-comware-config");
    EXPECT_EQ(catalog.find("qx-comware-config", "2001-01-01"), nullptr);
    // Index 2 is ietf-netconf, third in the list above. The ampersands are plain here, not escaped
    // for XML.
    EXPECT_EQ(catalog.capabilities()[2], "urn:ietf:params:xml:ns:netconf:base:1.0?module=ietf-netconf&revision=2011-"
                                         "06-01&features=writable-running,rollback-on-error");
}

struct BadModuleCase {
    const char *name;
    std::string text; // the configuration module's file; empty: no file
    const char *error;
};

TEST(ModuleCatalog, RefusesFilesItCannotServe)
{
    const std::string revision = "  revision " + kRevision + ";";
    // The file name stays the same in every case, so OtherModule and OtherRevision differ from it
    // only inside. NoNamespace is written out by hand because module() would add a namespace, and
    // in UnclosedString the open quote swallows the brace that module() appends.
    const std::vector<BadModuleCase> cases = {
        {"Missing", "", "qx-comware-config@"},
        {"OtherModule", module("qx-comware-other", revision), "holds qx-comware-other@"},
        {"OtherRevision", module("qx-comware-config", "  revision 2001-01-01;"), "holds qx-comware-config@2001-01-01"},
        {"ImportNowhere", module("qx-comware-config", revision + " import no-such-types { prefix n; }"),
         "no file of no-such-types (imported by qx-comware-config)"},
        {"UnclosedBlock", "module qx-comware-config { namespace \"urn:x\"; revision " + kRevision + " {",
         "ends inside a block"},
        {"UnclosedString", module("qx-comware-config", revision + " description \"open;"), "not one well-formed"},
        {"NoNamespace", "module qx-comware-config { prefix x;" + revision + " }", "has no namespace"},
        {"Submodule", "submodule qx-comware-config { belongs-to x { prefix x; } }", "not a YANG module"},
        {"ControlCharacter", module("qx-comware-config", revision + " description \"\f\";"), "control characters"},
    };
    for (const BadModuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's file from standing in for a missing one.
        ScratchDir dir;
        writeOwnModules(dir, c.text);
        ModuleCatalog catalog;
        std::string error;
        EXPECT_FALSE(catalog.load({dir.file(""), QX_TEST_IETF_YANG_DIR}, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A router answers the monitoring namespace only while a server has given
// it the modules it implements, and only then lists them beside its tables.
TEST(ModuleCatalog, ARouterServesItsModulesOnlyWhileGivenThem)
{
    ScratchDir dir;
    writeOwnModules(dir, module("qx-comware-config", "  revision " + kRevision + ";"));
    // The router gets a pointer to this catalogue, which is declared first and so outlives it.
    ModuleCatalog catalog;
    std::string error;
    ASSERT_TRUE(catalog.load({dir.file(""), QX_TEST_IETF_YANG_DIR}, error)) << error;
    const std::string rpcStart = "<rpc message-id='1' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>";
    const std::string getSchema = rpcStart + "<get-schema xmlns='" + std::string(kMonitoringNamespace) +
                                  "'><identifier>qx-comware-data</identifier></get-schema></rpc>";
    const std::string get = rpcStart + "<get/></rpc>";
    Router router;
    EXPECT_NE(router.handleRpc(getSchema).find("<error-tag>unknown-namespace</error-tag>"), std::string::npos);
    EXPECT_EQ(router.handleRpc(get).find("netconf-state"), std::string::npos);

    router.serveModules(&catalog);
    std::string schema = router.handleRpc(getSchema);
    EXPECT_NE(schema.find("module qx-comware-data {"), std::string::npos) << schema;
    std::string data = router.handleRpc(get);
    size_t tables = data.find("<top xmlns=");
    size_t state = data.find("<netconf-state xmlns='" + std::string(kMonitoringNamespace) + "'>");
    // Both positions need their own check: npos is the largest size_t, so the order test alone
    // would pass with no netconf-state in the reply.
    EXPECT_NE(tables, std::string::npos) << data;
    EXPECT_NE(state, std::string::npos) << data;
    EXPECT_LT(tables, state) << data;

    router.serveModules(nullptr);
    EXPECT_NE(router.handleRpc(getSchema).find("<error-tag>unknown-namespace</error-tag>"), std::string::npos);
}

} // namespace
} // namespace qx::sim::test
