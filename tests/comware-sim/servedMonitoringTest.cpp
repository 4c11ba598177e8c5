// qxcomware-sim as schema-aware clients find it: the hello's module
// capabilities, get-schema of every module (the file's text, whole), its
// refusals, and the netconf-state schemas list, alone, narrowed, and beside
// the router's data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "childRun.h"
#include "qxNetconf/Hello.h"
#include "qxNetconf/Xml.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

namespace netconf = qx::netconf;

// Ends each message under base:1.0 framing. The array also counts the terminating zero, so sizeof
// gives 7 for these six characters, and code that steps over the mark must use sizeof - 1.
constexpr char kEndOfMessage[] = "]]>]]>";
// Offers base:1.0 alone, so the session stays on end-of-message framing even with a server that
// offers more.
constexpr char kClientHello[] = "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities>"
                                "<capability>urn:ietf:params:netconf:base:1.0</capability></capabilities></hello>";
constexpr char kMonitoringNs[] = "urn:ietf:params:xml:ns:yang:ietf-netconf-monitoring";
// Comes from the build and is used both in the file names and in the expected capabilities, so it
// must equal the revision in the names of the two qx-comware files.
constexpr char kRevision[] = QX_TEST_YANG_REVISION;
const std::string kOwnDir = QX_TEST_YANG_DIR;
const std::string kIetfDir = QX_TEST_IETF_YANG_DIR;

// One module the server is expected to serve. features is a comma-separated list, or "" for none;
// it must not be null, because capabilityOf reads its first character. own chooses the directory
// in fileOf.
struct ServedModule {
    const char *name;
    const char *revision;
    const char *ns;
    const char *features;
    bool own;
};

// The order is part of the expectation: the hello's capabilities and the schemas list are compared
// with it entry by entry. Tests also pick rows by index, for example 2 for ietf-netconf, and 4 and
// 5 for the two modules of revision 2013-07-15, so a new row belongs at the end unless those
// indexes are changed too.
const ServedModule kServedModules[] = {
    {"qx-comware-config", kRevision, QX_COMWARE_CONFIG_NS_DEFAULT, "", true},
    {"qx-comware-data", kRevision, QX_COMWARE_DATA_NS_DEFAULT, "", true},
    {"ietf-netconf", "2011-06-01", "urn:ietf:params:xml:ns:netconf:base:1.0", "writable-running,rollback-on-error",
     false},
    {"ietf-netconf-monitoring", "2010-10-04", kMonitoringNs, "", false},
    {"ietf-inet-types", "2013-07-15", "urn:ietf:params:xml:ns:yang:ietf-inet-types", "", false},
    {"ietf-yang-types", "2013-07-15", "urn:ietf:params:xml:ns:yang:ietf-yang-types", "", false},
};

// Builds the name@revision form: the ietf-netconf row gives kIetfDir +
// "/ietf-netconf@2011-06-01.yang".
std::string fileOf(const ServedModule &module)
{
    return (module.own ? kOwnDir : kIetfDir) + "/" + module.name + "@" + module.revision + ".yang";
}

// Both arguments go into the text unescaped, so operation must be well-formed XML and messageId
// free of apostrophes. An operation without an xmlns of its own falls into the base namespace
// declared here.
std::string rpc(const std::string &messageId, const std::string &operation)
{
    return "<rpc message-id='" + messageId + "' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>" + operation +
           "</rpc>";
}

// The default namespace set here also covers the parameters, so callers write identifier, version
// and format without a prefix.
std::string getSchema(const std::string &parameters)
{
    return "<get-schema xmlns='" + std::string(kMonitoringNs) + "'>" + parameters + "</get-schema>";
}

// The filter's top elements must declare their own namespace, or they inherit the base namespace
// of the rpc around them. Several may stand side by side, as the router's top and netconf-state do
// in one test.
std::string getFiltered(const std::string &filter)
{
    return "<get><filter type='subtree'>" + filter + "</filter></get>";
}

// What serve brings back: hello and replies without their end marks, with replies[i] belonging to
// rpcs[i].
struct Session {
    std::string hello;
    std::vector<std::string> replies;
};

// One session of qxcomware-sim: the client's hello and Rpcs, then the end of
// its input; the server's hello and replies in order.
Session serve(const std::vector<std::string> &rpcs, const std::vector<std::string> &options = {})
{
    // The whole input is put together before the server starts, so no rpc here can depend on an
    // earlier reply.
    std::string input = std::string(kClientHello) + kEndOfMessage;
    for (const std::string &text : rpcs) {
        input += text + kEndOfMessage;
    }
    // The first entry is the child's argv[0]. With --base10-only the output can be split at the
    // end marks below, as no chunked framing is agreed on.
    std::vector<std::string> args = {"qxcomware-sim", "--base10-only"};
    args.insert(args.end(), options.begin(), options.end());
    ChildRun run = runChild(QX_TEST_COMWARE_SIM_SERVER, args, input);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    Session session;
    std::vector<std::string> messages;
    // Cuts the output at each end mark. If the hello is 100 bytes long, end is 100 and the next
    // search starts at 106. Text after the last mark is not a complete message and is left out.
    for (size_t at = 0, end; (end = run.out.find(kEndOfMessage, at)) != std::string::npos;
         at = end + sizeof kEndOfMessage - 1) {
        messages.push_back(run.out.substr(at, end - at));
    }
    // One more than the rpcs, for the server's hello. A wrong count is recorded but does not stop
    // the test, so the lines below have to cope with too few messages.
    EXPECT_EQ(messages.size(), rpcs.size() + 1) << run.out;
    if (!messages.empty()) {
        session.hello = messages.front();
        session.replies.assign(messages.begin() + 1, messages.end());
    }
    // Pads missing replies with empty strings, and cuts surplus ones, so that the tests can index
    // replies by rpc number without a bounds check.
    session.replies.resize(rpcs.size());
    return session;
}

// For ietf-netconf this gives its namespace followed by
// "?module=ietf-netconf&revision=2011-06-01&features=writable-running,rollback-on-error"; a module
// without features ends after the revision. The ampersands are plain, as they are once the hello
// has been parsed.
std::string capabilityOf(const ServedModule &module)
{
    std::string capability = std::string(module.ns) + "?module=" + module.name + "&revision=" + module.revision;
    return *module.features == '\0' ? capability : capability + "&features=" + module.features;
}

TEST(ServedHello, AdvertisesItsCapabilitiesAndEachModuleWithRevisionAndFeatures)
{
    Session session = serve({});
    netconf::PeerHello hello;
    std::string error;
    ASSERT_TRUE(netconf::parseHello(session.hello, hello, error)) << error;
    // The protocol capabilities come first, then the modules in table order. The vectors are
    // compared whole, so an extra capability or another order fails as well as a missing one.
    std::vector<std::string> expected = {std::string(netconf::base10Capability),
                                         "urn:ietf:params:netconf:capability:writable-running:1.0",
                                         "urn:ietf:params:netconf:capability:rollback-on-error:1.0"};
    for (const ServedModule &module : kServedModules) {
        expected.push_back(capabilityOf(module));
    }
    EXPECT_EQ(hello.capabilities, expected);
    // Parsing has already turned &amp; back into &, so the escaping can only be checked in the raw
    // text. The closing "<" makes sure that nothing follows the features.
    EXPECT_NE(session.hello.find(
                  "?module=ietf-netconf&amp;revision=2011-06-01&amp;features=writable-running,rollback-on-error<"),
              std::string::npos)
        << session.hello;
}

TEST(ServedHello, OffersBase11BesideTheModulesWhenItMay)
{
    // With empty input the server still has to send its hello, since it does not wait for the
    // client's. Only the text before the first end mark is parsed, and the exit status of this
    // cut-short session is left unchecked.
    ChildRun run = runChild(QX_TEST_COMWARE_SIM_SERVER, {"qxcomware-sim"}, "");
    netconf::PeerHello hello;
    std::string error;
    ASSERT_TRUE(netconf::parseHello(run.out.substr(0, run.out.find(kEndOfMessage)), hello, error)) << run.out;
    EXPECT_TRUE(hello.offers(netconf::base11Capability));
    EXPECT_TRUE(hello.offers(capabilityOf(kServedModules[0])));
}

// An installed server reads the modules installed beside it, not the build
// tree's, and one it cannot serve keeps it from starting at all.
TEST(ServedModules, AnInstalledServerServesTheModulesBesideItOrNone)
{
    ScratchDir dir;
    // The server's copy goes to bin and the modules to share/qxctrllte/yang under the same root,
    // the layout in which it must find them from its own place.
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::create_directories(dir.file("share/qxctrllte/yang"));
    const std::string program = dir.file("bin/qxcomware-sim");
    std::filesystem::copy_file(QX_TEST_COMWARE_SIM_SERVER, program);
    const std::string installed = dir.file("share/qxctrllte/yang/");
    // The copy gets a namespace that the build tree's file does not have, so finding
    // urn:test:installed in the hello shows which of the two files was read.
    std::string config = readFile(fileOf(kServedModules[0]));
    size_t ns = config.find(QX_COMWARE_CONFIG_NS_DEFAULT);
    ASSERT_NE(ns, std::string::npos);
    // replace changes config in place and returns it, so the altered text is what gets written.
    writeFile(installed + "qx-comware-config@" + kRevision + ".yang",
              config.replace(ns, std::string(QX_COMWARE_CONFIG_NS_DEFAULT).size(), "urn:test:installed"));
    writeFile(installed + "qx-comware-data@" + kRevision + ".yang", readFile(fileOf(kServedModules[1])));
    const std::string input = std::string(kClientHello) + kEndOfMessage;

    // argv[0] is the bare program name, not a path, so the server cannot learn its directory from
    // it.
    ChildRun run = runChild(program, {"qxcomware-sim", "--base10-only"}, input);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("<capability>urn:test:installed?module=qx-comware-config&amp;"), std::string::npos)
        << run.out;

    // Cuts the module off after its opening brace. The same program that just started must now
    // exit with 1, write nothing to its output and name the file in its error text.
    writeFile(installed + "qx-comware-data@" + kRevision + ".yang", "module qx-comware-data {");
    run = runChild(program, {"qxcomware-sim", "--base10-only"}, input);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "") << "no hello from a server without its modules";
    EXPECT_NE(run.err.find("YANG modules: " + installed + "qx-comware-data@"), std::string::npos) << run.err;
}

// The reply's root, for reading it.
netconf::XmlDocPtr parsed(const std::string &reply)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(reply, error);
    // Only records the failure. The caller still gets a null document and has to test it before
    // asking for the root.
    EXPECT_TRUE(doc) << error << "\n" << reply;
    return doc;
}

// Refers to a row of kServedModules, which outlives the cases; a temporary module would leave the
// reference dangling.
struct SchemaCase {
    const ServedModule &module;
    std::string parameters; // besides identifier
};

// All six requests go through one session with message-ids 1 to 6, so a reply out of order shows
// up as a wrong id as well as a wrong text.
TEST(ServedGetSchema, AnswersEachModuleWithItsFileWhole)
{
    // Each row also varies how the optional parameters are given: left out, empty, plain or with a
    // prefix. The m prefix is declared on the format element itself, so the server has to resolve
    // it there.
    const std::vector<SchemaCase> cases = {
        {kServedModules[0], "<version>" + std::string(kRevision) + "</version>"},
        {kServedModules[1], ""}, // no version: the one there is
        {kServedModules[2], "<version>2011-06-01</version><format xmlns:m='" + std::string(kMonitoringNs) +
                                "'>m:yang</format>"},           // format as an identityref
        {kServedModules[3], "<version/><format>yang</format>"}, // empty version
        {kServedModules[4], ""},
        {kServedModules[5], "<version>2013-07-15</version>"},
    };
    std::vector<std::string> rpcs;
    for (size_t at = 0; at < cases.size(); ++at) {
        rpcs.push_back(rpc(std::to_string(at + 1), getSchema("<identifier>" + std::string(cases[at].module.name) +
                                                             "</identifier>" + cases[at].parameters)));
    }
    Session session = serve(rpcs);
    for (size_t at = 0; at < cases.size(); ++at) {
        SCOPED_TRACE(cases[at].module.name);
        netconf::XmlDocPtr doc = parsed(session.replies[at]);
        // root and data point into the document, so doc must stay alive until the last check of
        // this round.
        const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        std::string messageId;
        EXPECT_TRUE(netconf::attributeValue(root, "message-id", messageId));
        EXPECT_EQ(messageId, std::to_string(at + 1));
        // The data element of a get-schema reply is in the monitoring namespace, unlike the data
        // of a get, so the namespace is part of the match.
        const xmlNode *data = netconf::childElement(root, "data", kMonitoringNs);
        ASSERT_NE(data, nullptr) << session.replies[at];
        std::string file = readFile(fileOf(cases[at].module));
        // Without this check an empty file text would compare equal to an empty data element, and
        // the test would pass with nothing served.
        ASSERT_FALSE(file.empty()) << fileOf(cases[at].module);
        // Compares after XML unescaping, so characters such as < and & in the module must survive
        // the trip, along with every line break.
        EXPECT_EQ(netconf::textContent(data), file);
    }
}

// A get-schema request that must fail, and the error-tag it must fail with.
struct RefusalCase {
    const char *name;
    std::string parameters;
    const char *tag;
};

TEST(ServedGetSchema, RefusesWhatItDoesNotHave)
{
    // Apart from the one fault each row is about, the requests are sound, so the tag can be put
    // down to that fault. The three unavailable values give invalid-value, while a missing and an
    // unknown parameter have tags of their own.
    const std::vector<RefusalCase> cases = {
        {"UnknownModule", "<identifier>no-such-module</identifier>", "invalid-value"},
        {"OtherRevision", "<identifier>ietf-netconf</identifier><version>2006-01-01</version>", "invalid-value"},
        {"OtherFormat", "<identifier>ietf-netconf</identifier><format>yin</format>", "invalid-value"},
        {"NoIdentifier", "<version>2011-06-01</version>", "missing-element"},
        {"UnknownParameter", "<identifier>ietf-netconf</identifier><depth>1</depth>", "unknown-element"},
    };
    std::vector<std::string> rpcs;
    rpcs.reserve(cases.size());
    for (const RefusalCase &c : cases) {
        // The ids are all 9, so replies are matched to cases by their order alone.
        rpcs.push_back(rpc("9", getSchema(c.parameters)));
    }
    Session session = serve(rpcs);
    for (size_t at = 0; at < cases.size(); ++at) {
        SCOPED_TRACE(cases[at].name);
        netconf::XmlDocPtr doc = parsed(session.replies[at]);
        const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        std::string messageId;
        EXPECT_TRUE(netconf::attributeValue(root, "message-id", messageId));
        EXPECT_EQ(messageId, "9");
        EXPECT_EQ(netconf::textContent(netconf::findElement(root, "error-tag")), cases[at].tag) << session.replies[at];
        // A refusal must not carry any schema text beside its error.
        EXPECT_EQ(netconf::findElement(root, "data"), nullptr);
    }
}

// "identifier@version namespace format location" of each schema entry,
// with the leaves an entry lacks left out.
std::vector<std::string> schemaEntries(const std::string &reply)
{
    std::vector<std::string> entries;
    netconf::XmlDocPtr doc = parsed(reply);
    // The lookups form a chain in which each may yield null and hands that on; only the final
    // result is tested.
    const xmlNode *data = doc ? netconf::findElement(xmlDocGetRootElement(doc.get()), "data") : nullptr;
    const xmlNode *state = netconf::childElement(data, "netconf-state", kMonitoringNs);
    const xmlNode *schemas = netconf::childElement(state, "schemas", kMonitoringNs);
    // An error reply and an empty data element both end here with an empty list. A test that
    // expects no entries therefore needs a second check to tell them apart.
    if (schemas == nullptr) {
        return entries;
    }
    for (const xmlNode *schema : netconf::elementChildrenOf(schemas)) {
        std::string entry;
        for (const xmlNode *leaf : netconf::elementChildrenOf(schema)) {
            std::string_view name = netconf::localName(leaf);
            std::string value = netconf::textContent(leaf);
            // Leaves are joined in the order the reply has them: identifier bare, version after
            // "@", any other after a space. The result is for example "ietf-yang-types@2013-07-15
            // yang urn:ietf:params:xml:ns:yang:ietf-yang-types NETCONF", so a changed leaf order
            // fails the comparison too.
            entry += name == "identifier" ? value : (name == "version" ? "@" + value : " " + value);
        }
        entries.push_back(entry);
    }
    return entries;
}

// The full list in the text form that schemaEntries produces; the two must be changed together.
std::vector<std::string> everyEntry()
{
    std::vector<std::string> entries;
    for (const ServedModule &module : kServedModules) {
        entries.push_back(std::string(module.name) + "@" + module.revision + " yang " + module.ns + " NETCONF");
    }
    return entries;
}

// The opening tag only: each user adds what stands inside and the closing tag.
const std::string kStateFilter = "<netconf-state xmlns='" + std::string(kMonitoringNs) + "'>";

TEST(ServedSchemaList, ListsEveryModuleTheHelloAdvertises)
{
    // An empty netconf-state and one that names schemas must select the same list.
    Session session = serve({rpc("1", getFiltered(kStateFilter + "</netconf-state>")),
                             rpc("2", getFiltered(kStateFilter + "<schemas/></netconf-state>"))});
    for (const std::string &reply : session.replies) {
        EXPECT_EQ(schemaEntries(reply), everyEntry()) << reply;
        EXPECT_EQ(reply.find("<top"), std::string::npos) << "the router's data is not asked for: " << reply;
    }
}

TEST(ServedSchemaList, FilterNarrowsItAsSubtreeFiltersDo)
{
    // The filter that expects this entry names only identifier and namespace. The version and
    // format appear all the same, being keys of the list with the identifier, while the location
    // is left out because nothing selected it.
    const std::string netconfEntry = "ietf-netconf@2011-06-01 yang urn:ietf:params:xml:ns:netconf:base:1.0";
    struct FilterCase {
        const char *name;
        std::string inside; // below netconf-state
        std::vector<std::string> entries;
    };
    // A leaf with text is a condition and an empty leaf a selection. With conditions alone the
    // whole entry comes back, as for the 2013-07-15 case, which matches rows 4 and 5 and shows all
    // their leaves.
    const std::vector<FilterCase> cases = {
        {"ContentMatchAndSelection",
         "<schemas><schema><identifier>ietf-netconf</identifier><namespace/></schema></schemas>",
         {netconfEntry}},
        {"ContentMatchAloneShowsTheWholeEntry",
         "<schemas><schema><namespace>urn:ietf:params:xml:ns:netconf:base:1.0</namespace></schema></schemas>",
         {everyEntry()[2]}},
        {"MatchOnVersionShowsEveryLeaf",
         "<schemas><schema><version>2013-07-15</version></schema></schemas>",
         {everyEntry()[4], everyEntry()[5]}},
        {"NoSuchModule", "<schemas><schema><identifier>none</identifier></schema></schemas>", {}},
        {"ContainerNotKept", "<sessions/>", {}},
    };
    std::vector<std::string> rpcs;
    rpcs.reserve(cases.size());
    for (const FilterCase &c : cases) {
        rpcs.push_back(rpc("1", getFiltered(kStateFilter + c.inside + "</netconf-state>")));
    }
    Session session = serve(rpcs);
    for (size_t at = 0; at < cases.size(); ++at) {
        SCOPED_TRACE(cases[at].name);
        EXPECT_EQ(schemaEntries(session.replies[at]), cases[at].entries);
        // An empty list alone could also come from an error reply, so the reply must also show an
        // empty data element.
        if (cases[at].entries.empty()) {
            EXPECT_NE(session.replies[at].find("<data/>"), std::string::npos) << session.replies[at];
        }
    }
}

// The data element's children of a reply, as one text.
std::string dataContent(const std::string &reply)
{
    // Takes the first opening tag and the last closing one. In "<data><a/></data>" start is 0 and
    // end is 10, so 4 characters from position 6 give "<a/>". An empty "<data/>" matches neither
    // tag and gives an empty string.
    size_t start = reply.find("<data>");
    size_t end = reply.rfind("</data>");
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : reply.substr(start + 6, end - start - 6);
}

TEST(ServedSchemaList, StandsBesideTheRoutersDataOfAGet)
{
    const std::string lookup =
        "<top xmlns='" QX_COMWARE_DATA_NS_DEFAULT "'><Ifmgr><Interfaces><Interface><Name>Cellular1/0/0</Name>"
        "</Interface></Interfaces></Ifmgr></top>";
    Session session = serve({rpc("1", "<get/>"), rpc("2", getFiltered(lookup)),
                             rpc("3", getFiltered(lookup + kStateFilter + "<schemas/></netconf-state>"))});
    // The expected text comes from a fresh router in this process. The served one was started
    // without a state file, so both have to answer from the same starting state.
    Router router;
    std::string unfiltered = dataContent(router.handleRpc(rpc("1", "<get/>")));
    std::string lookedUp = dataContent(router.handleRpc(rpc("2", getFiltered(lookup))));
    // An empty text would be a prefix of anything, and the comparison with the third reply would
    // then prove nothing.
    ASSERT_FALSE(lookedUp.empty());

    // Only the start is compared, because the schemas list follows the router's data in the same
    // data element; schemaEntries then checks that part.
    EXPECT_EQ(dataContent(session.replies[0]).substr(0, unfiltered.size()), unfiltered);
    EXPECT_EQ(schemaEntries(session.replies[0]), everyEntry());
    // The router's own lookup is answered as the router answers it.
    EXPECT_EQ(session.replies[1], router.handleRpc(rpc("2", getFiltered(lookup))));
    EXPECT_EQ(dataContent(session.replies[2]).substr(0, lookedUp.size()), lookedUp);
    EXPECT_EQ(schemaEntries(session.replies[2]), everyEntry());
}

#ifdef QX_TEST_YANGLINT
// A client that knows the modules reads the whole get as valid data of them.
TEST(ServedSchemaList, AGetOfEverythingIsValidDataOfTheModules)
{
    ScratchDir dir;
    Router router;
    std::string error;
    // The router here and the served process share one state file: what the initialization leaves
    // in it is what the server answers from.
    ASSERT_TRUE(router.useStateFile(dir.file("router.json"), error)) << error;
    runInitialization(router);
    Session session = serve({rpc("1", "<get/>")}, {"--state", dir.file("router.json")});
    std::string file = dir.file("data.xml");
    // yanglint is given the data nodes themselves, so the rpc-reply and data elements around them
    // are taken off first.
    writeFile(file, dataContent(session.replies[0]));
    // The type get makes yanglint check the file as the result of a get, state data included. The
    // -p directory is where it finds the modules that the two named ones import.
    ChildRun run = runChild(QX_TEST_YANGLINT, {"yanglint", "-t", "get", "-p", kIetfDir,
                                               kIetfDir + "/ietf-netconf-monitoring@2010-10-04.yang",
                                               kOwnDir + "/qx-comware-data@" + kRevision + ".yang", file});
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 0) << run.err << "\n" << session.replies[0];
    // A warning does not have to change the exit status, so the error output must be empty as
    // well.
    EXPECT_EQ(run.err, "");
}
#endif

} // namespace
} // namespace qx::sim::test
