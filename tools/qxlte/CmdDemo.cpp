// qxlte demo: the road of one configuration through the module, narrated for
// a newcomer, on a fresh simulated router in memory (nothing is stored).
#include <cstring>

#include "Command.h"
#include "Errors.h"
#include "Json.h"
#include "LogSink.h"
#include "LteConfView.h"
#include "LteMessage.h"
#include "RequestView.h"
#include "SentRequests.h"
#include "SimulatedRouter.h"
#include "qxCtrlLte.h"
#include "quorvexLogTemplate.h"
#include "quorvexAgentCore.h"

namespace qx::cli {
namespace {

constexpr char kDemoApn[] = "cmnet";
constexpr char kIfName[] = QXCTRL_LTE_CHANNEL_IF_NAME;

// The agent core's dump line of an error statement begins so.
constexpr char kDumpMarker[] = "dump flexlog:";

struct LevelLabel {
    const char *label;
    uint32_t level;
    Color color;
};

// A level that is not in this table is printed by moduleSaid as "module log:" without colour.
constexpr LevelLabel kLevelLabels[] = {
    {"info", QX_LOG_LEVEL_INFO, Color::Dim},
    {"notice", QX_LOG_LEVEL_NOTICE, Color::Cyan},
    {"warning", QX_LOG_LEVEL_WARNING, Color::Yellow},
    {"error", QX_LOG_LEVEL_ERROR, Color::Red},
};

// The module's own messages among Lines, one per line as "module <level>:
// <message>", leaving out flex-log dumps.
std::string moduleSaid(const std::vector<LogLine> &lines, const Style &style, size_t indent)
{
    std::string text;
    for (const LogLine &line : lines) {
        std::string message = logMessage(line.text);
        if (message.rfind(kDumpMarker, 0) == 0) {
            continue;
        }
        const char *label = "log";
        Color color = Color::None;
        for (const LevelLabel &entry : kLevelLabels) {
            if (entry.level == line.level) {
                label = entry.label;
                color = entry.color;
            }
        }
        text += std::string(indent, ' ') + style.paint(std::string("module ") + label + ":", color) + " " +
                printable(message) + "\n";
    }
    return text;
}

// Pads each line and keeps its newline. With indent 2, "a\nb" is cut at 0 to 2 and 2 to 3 and
// becomes "  a\n  b"; a last line without a newline stays without one, and empty text stays empty.
std::string indented(const std::string &text, size_t indent)
{
    std::string out;
    std::string pad(indent, ' ');
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        out += pad + text.substr(start, end - start);
        start = end;
    }
    return out;
}

// Holds everything the narrated steps share: the simulated router, the captured log, the layer-3
// object that stands in for the stored file, and the requests sent. The steps depend on what
// earlier ones left in the router, the module and layer3_, so run has to keep their order.
class Demo {
  public:
    explicit Demo(Context &context)
        : context_(context), style_(context.style), router_(SimulatedRouter::inMemory()),
          layer3_(json_object_new_object())
    {
        // json-c reports a failed allocation as null; caught here, the steps can use layer3_
        // without checking it.
        if (!layer3_) {
            throw Failure("out of memory");
        }
    }

    void run()
    {
        sent_.reset();
        print(style_.paint("qxlte demo: the road of one LTE configuration through the module", Color::Bold) +
              "\n(on a fresh " + router_->description() + "; nothing is stored on disk)\n");
        // The second argument is the first step number to print. Enabling uses two numbers in
        // receive (1 and 2) and two in compareAndStore (3 and 4), so the next step is 5.
        QXCTRL_LTE_CONF enabled = receive(true, 1);
        compareAndStore(enabled, 3);
        activateBeforeInterfaces(enabled);
        runCallback();
        step(7, "The router now");
        print(indented(router_->renderState(style_), 2));

        // Disabling prints one heading in receive, because the conversion heading is for enabling
        // only. So 8 is followed by 9 and 10 from compareAndStore, and by 11 below.
        QXCTRL_LTE_CONF disabled = receive(false, 8);
        compareAndStore(disabled, 9);
        step(11, "QXCtrl_LteEnableIpv4 applies the disable: the service is stopped");
        apply(disabled);
        say("The router now:");
        print(indented(router_->renderState(style_), 2));
        print("\nNext: the same on the simulated router kept in the state directory:\n"
              "  qxlte apply --enable --apn cmnet && qxlte monitor --count 1 && qxlte show\n");
    }

  private:
    void step(int number, const std::string &title)
    {
        print("\n" + style_.paint("Step " + std::to_string(number) + ". " + title, Color::Bold) + "\n");
    }

    void say(const std::string &text)
    {
        print("  " + text + "\n");
    }

    // Called after the module calls of a step, so that their log lines appear under the step that
    // caused them.
    void moduleLines()
    {
        print(moduleSaid(capture_.take(), style_, 4));
    }

    // Steps 1-2 (and 8): the message from the controller, to the record.
    QXCTRL_LTE_CONF receive(bool enable, int firstStep)
    {
        step(firstStep, enable ? "The controller sends an LTE configuration" : "The controller switches LTE off");
        // The APN is passed for the disable as well, so both messages are built from the same
        // inputs except the switch.
        LteMessage sent = LteMessage::singlePdn(enable, kDemoApn);
        std::string bytes = sent.encode();
        say("message:  " + sent.describe());
        say("encoded by protobuf-c (lte_conf__pack), " + std::to_string(bytes.size()) + " bytes:");
        say("          " + hexBytes(bytes));
        // The message is rebuilt from the bytes instead of being reused, so the module gets what
        // an agent would get from the wire. This is also how qxlte apply reads a message file.
        LteMessage received = LteMessage::decode(bytes, "the demo's message");
        say("the agent decodes it (lte_conf__unpack):");
        say("          " + received.describe());

        if (enable) {
            step(firstStep + 1, "QXCtrl_LtePbToConf turns the message into the module's record");
        }
        // Zeroed first, so that a field the conversion leaves alone reads as zero and not as
        // leftover stack contents.
        QXCTRL_LTE_CONF conf;
        std::memset(&conf, 0, sizeof conf);
        QX_ERR_T result = QXCtrl_LtePbToConf(received.get(), &conf);
        say("QXCtrl_LtePbToConf returned " + resultName(result) + ": " + describeConf(conf));
        moduleLines();
        // Thrown only after the result and the module's log lines are printed, so the reader sees
        // why the demo stops.
        if (result < 0) {
            throw Failure("the demo's configuration was refused: " + resultName(result));
        }
        return conf;
    }

    // Steps 3-4 (and 9): compared with what is stored, then stored.
    void compareAndStore(const QXCTRL_LTE_CONF &conf, int firstStep)
    {
        step(firstStep, "QXCtrl_LteConfIsSame: does it differ from the configuration in force?");
        // On the first pass layer3_ is still an empty object. On the second it holds the enabled
        // configuration stored by the first, so the disable is compared with that.
        StoredConf stored = restoreConf(layer3_.get());
        if (stored.conf) {
            say("stored (QXCtrl_LteJsonToConf): " + describeConf(*stored.conf));
        } else {
            say("stored for " + std::string(kIfName) + ": nothing yet (an empty layer-3 object),");
            say("so the configuration in force has type none");
        }
        QXCTRL_LTE_CONF inForce = confInForce(stored);
        BOOL same = QXCtrl_LteConfIsSame(&inForce, &conf);
        // The answer is only narrated: the demo stores and applies in either case, whereas qxlte
        // apply skips the device when nothing changed.
        say(std::string("QXCtrl_LteConfIsSame returned ") + boolName(same) + ": " +
            (same == TRUE ? "unchanged" : "the configuration changed"));
        moduleLines();

        step(firstStep + 1, "QXCtrl_LteConfToJson stores it in the interface's layer-3 JSON object");
        // Writes into the same object on both passes, so the disable lands on top of the members
        // the enable left there.
        QX_ERR_T result = QXCtrl_LteConfToJson(&conf, layer3_.get());
        say("QXCtrl_LteConfToJson returned " + resultName(result) + "; the object now holds:");
        print(indented(prettyJson(layer3_.get()), 4));
        moduleLines();
        // Read back through the module's own parser, which shows that the stored form restores to
        // a configuration and not just that it was written.
        StoredConf back = restoreConf(layer3_.get());
        say("QXCtrl_LteJsonToConf reads it back as: " +
            (back.conf ? describeConf(*back.conf) : "nothing (" + resultName(back.result) + ")"));
        if (result < 0) {
            throw Failure("the demo's configuration could not be stored: " + resultName(result));
        }
    }

    void apply(const QXCTRL_LTE_CONF &conf)
    {
        // Marked before the call, so that the list below holds the requests of this call and not
        // those of earlier steps.
        sent_.mark();
        QX_ERR_T result = QXCtrl_LteEnableIpv4(kIfName, &conf);
        auto sent = sent_.list();
        say("QXCtrl_LteEnableIpv4 returned " + resultName(result) + "; " + requestCount(sent.size()) + " went out" +
            (sent.empty() ? "" : ":"));
        print(renderRequests(sent, style_, {context_.fullRequestText(), 4}));
        say("The module logged (the lsusb line: it looks for a TM22 module):");
        moduleLines();
    }

    static std::string requestCount(size_t count)
    {
        // 0 gives "no NETCONF request", 1 gives "1 NETCONF request" and 2 gives "2 NETCONF
        // requests".
        return count == 0 ? "no NETCONF request" : std::to_string(count) + " NETCONF request" + (count == 1 ? "" : "s");
    }

    // Must run before runCallback: the switch the module records here is what the callback later
    // acts on to start the service.
    void activateBeforeInterfaces(const QXCTRL_LTE_CONF &conf)
    {
        step(5, "QXCtrl_LteEnableIpv4 applies it before the LTE interfaces exist");
        say("The router boots with its cellular interface, without the LTE channel:");
        print(indented(router_->renderState(style_), 2));
        apply(conf);
        say("The module only recorded the switch: its event callback starts the");
        say("service once the interfaces exist.");
    }

    void runCallback()
    {
        step(6, "The agent's event loop calls QXCtrl_LTEH3CMonitorCallBack");
        say("The channel interface is missing, so the callback creates it on the");
        say("cellular interface, sets up dial-on-demand routing and the security");
        say("zone, then stops the service and starts it as recorded.");
        // A fresh mark, so that the count leaves out whatever step 5 sent.
        sent_.mark();
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
        auto sent = sent_.list();
        say(requestCount(sent.size()) + " went out:");
        print(renderRequests(sent, style_, {context_.fullRequestText(), 4}));
        say("The module logged:");
        moduleLines();
        // Marked again, so that the second call is counted by itself; with the interfaces in place
        // it shows what a routine call of the callback costs.
        sent_.mark();
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
        say("The next call finds both interfaces: " + requestCount(sent_.list().size()) + " went out.");
        moduleLines();
    }

    Context &context_;
    const Style &style_;
    // Declared before the log capture and the request record, so it is destroyed after them.
    std::unique_ptr<SimulatedRouter> router_;
    LogCapture capture_;
    JsonPtr layer3_;
    SentRequests sent_;
};

} // namespace

int runDemo(Context &context, const ParsedOptions & /*options*/)
{
    // Both checks come before Demo is built, so a refused device or variant ends the command with
    // none of the narration printed.
    requireSimulator(context.global.device, context.command->name);
    // The narration follows the module's road on a router as it boots; a
    // fault or another boot would tell a different story than the one told.
    refuseSimulatorVariants(context.global.device, context.command->name,
                            "runs on a fresh simulated router as it boots");
    // The narration quotes the module's log lines where they belong; on
    // standard error they would only repeat, unless a level was asked for.
    if (!context.global.logLevelGiven) {
        // Affects printing only: the narration takes its log lines from the capture, so they still
        // appear in the steps. It is set before Demo is built, so the router's start is covered
        // too.
        setPrintThreshold(QX_AGENT_LOG_THRESHOLD_OFF);
    }
    Demo(context).run();
    return kExitOk;
}

} // namespace qx::cli
