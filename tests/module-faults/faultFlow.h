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

bool HasFailureResult(const std::string &Service);
// Services whose failure the module only tolerates (logging, thread name,
// close): such a failure must leave the outcome as it was.
bool IsTolerated(const std::string &Service);

// What a run of the flow produced.
struct Observed {
    long Result = 0;
    std::string Sent;   // the requests handed to the channel, by catalogue name, in order
    std::string Detail; // the flow's own state afterwards (record, stored JSON, eSIM switch, ...)
};

// The expected result when the Occurrence-th call (0-based) of Service in the
// flow fails.
struct InjectionRow {
    const char *Service;
    int Occurrence;
    long Result;
    std::string Sent;
    const char *Detail; // nullptr: not checked
    const char *Line;   // nullptr: none required; else text of a statement that must be logged
};

struct Flow {
    std::string Name;
    // Scripts the fake agent core and primes the module's state; runs after a
    // reset, and the calls it makes are not counted.
    std::function<void()> Arrange;
    std::function<Observed()> Act;
    // One row for every call of a service with a failure result; every other
    // call failing must leave the outcome of the undisturbed run.
    std::vector<InjectionRow> Rows;
    // The calls after the last row vary from run to run (a live process
    // table): inject only up to the last row's call.
    bool CoverThroughLastRow = false;
    // The flow reads /proc: it runs only in a process table of its own.
    bool ScansProcessTable = false;
};

// Test names and failure messages show a flow by its name.
void PrintTo(const Flow &Flow, std::ostream *Out);

std::vector<Flow> ConfigFlows();
std::vector<Flow> ServiceFlows();
std::vector<Flow> DialerFlows();

// Helpers for the flows.

// The catalogue names of the requests sent so far, space-separated.
std::string SentNames();
// A request sequence from catalogue names.
std::string Seq(std::initializer_list<const char *> Names);
// TRUE when a statement whose message contains Text was logged or recorded.
bool Logged(const std::string &Text);
// The eSIM switch before and after, as a flow's detail.
std::string EsimDetail(int Before, int After);

} // namespace qx::lte::test
