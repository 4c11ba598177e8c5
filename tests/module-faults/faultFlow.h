// One main flow of the module, run again and again with one agent-core call
// made to fail, and the result each failure must give.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qx::lte::test {

// Agent-core services whose failure the module reacts to (a failed call
// returns the service's own failure: NULL, overflow, a negative errno, 0).
extern const char kAlloc[];
extern const char kFormat[];
extern const char kCopy[];
extern const char kOpen[];
extern const char kRead[];
extern const char kKill[];
extern const char kExec[];
extern const char kLookup[];
extern const char kSend[];

bool hasFailureResult(const std::string &service);
// Services whose failure the module only tolerates (logging, thread name,
// close): such a failure must leave the outcome as it was.
bool isTolerated(const std::string &service);

// What a run of the flow produced.
struct Observed {
    long result = 0;
    std::string sent;   // the requests handed to the channel, by catalogue name, in order
    std::string detail; // the flow's own state afterwards (record, stored JSON, eSIM switch, ...)
};

// The expected result when the occurrence-th call (0-based) of service in the
// flow fails.
struct InjectionRow {
    const char *service;
    int occurrence;
    long result;
    std::string sent;
    const char *detail; // nullptr: not checked
    const char *line;   // nullptr: none required; else text of a statement that must be logged
};

struct Flow {
    std::string name;
    // Scripts the fake agent core and primes the module's state; runs after a
    // reset, and the calls it makes are not counted.
    std::function<void()> arrange;
    std::function<Observed()> act;
    // One row for every call of a service with a failure result; every other
    // call failing must leave the outcome of the undisturbed run.
    std::vector<InjectionRow> rows;
    // The calls after the last row vary from run to run (a live process
    // table): inject only up to the last row's call.
    bool coverThroughLastRow = false;
    // The flow reads /proc: it runs only in a process table of its own.
    bool scansProcessTable = false;
};

// Test names and failure messages show a flow by its name.
void PrintTo(const Flow &flow, std::ostream *out);

std::vector<Flow> configFlows();
std::vector<Flow> serviceFlows();
std::vector<Flow> dialerFlows();

// Helpers for the flows.

// The catalogue names of the requests sent so far, space-separated.
std::string sentNames();
// A request sequence from catalogue names.
std::string seq(std::initializer_list<const char *> names);
// TRUE when a statement whose message contains text was logged or recorded.
bool logged(const std::string &text);
// The eSIM switch before and after, as a flow's detail.
std::string esimDetail(int before, int after);

} // namespace qx::lte::test
