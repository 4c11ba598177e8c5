#!/usr/bin/env python3
"""Prints the one table of a benchmark run from the result files in a folder.

Files, each optional: module.json and agentcore.json (Google Benchmark JSON,
median aggregates), dialer.json (qxbench_dialer), footprint.json
(scripts/bench.sh), netconf.json (qxbench_netconf with its peers, or
{"pending": reason}).
"""
import json
import os
import sys

# Blocks of QXCTRL_LTE_XML_REQUEST_SIZE bytes that each path may take: one per
# sending call (stop, start, initialization), none on the callback's steady path.
REQUEST_BUFFER_BYTES = 4096
HEAP_BUDGETS = [
    ("activation/enable_initialized", "activation (stop, start)", 2),
    ("monitor_callback/steady/counting_core", "monitor callback, interfaces present", 0),
    ("monitor_callback/initializing/counting_core", "monitor callback, initializing (init, stop, start)", 3),
]
REQUESTS = [
    "QX_NETCONF_CELLULAR_DEL_XML", "QX_NETCONF_CELLULAR_INIT_XML", "QX_NETCONF_DDR_INIT_XML",
    "QX_NETCONF_CHANNEL_INIT_XML", "QX_NETCONF_SECURITY_INIT_XML", "QX_NETCONF_CHANNEL_DOWN_XML",
    "QX_NETCONF_CHANNEL_UP_XML", "QX_NETCONF_CHANNEL_EDIT_XML",
]
# A statement whose line is not printed still records its message in the
# flex log; this is what it may cost.
UNPRINTED_STATEMENT_BUDGET_NS = 250.0
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def medians(results):
    """run name -> median entry (time in ns under "ns")."""
    out = {}
    for entry in (results or {}).get("benchmarks", []):
        if entry.get("aggregate_name", "median") != "median" or entry.get("error_occurred"):
            continue
        entry = dict(entry)
        entry["ns"] = entry["real_time"] * UNIT_NS[entry.get("time_unit", "ns")]
        out[entry.get("run_name", entry["name"])] = entry
    return out


def heap_note(entry):
    """The agent core's own allocations, for rows measured on it."""
    if "heap_allocs" not in entry:
        return ""
    count = int(entry['heap_allocs'])
    return f" ({count:,} heap allocation{'' if count == 1 else 's'}, the agent core's)"


def fmt_time(ns):
    if ns is None:
        return "n/a"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_ratio(ours, other):
    if not ours or not other:
        return ""
    ratio = ours / other
    return f"{ratio:.2f}" if ratio >= 0.1 else f"{ratio:.2g}"


def fmt_int(n):
    return f"{int(n):,}"


def fmt_blocks(blocks, total_bytes, other):
    """Blocks taken through the agent core and any other heap allocations."""
    through_core = f"{fmt_int(blocks)} × {fmt_int(total_bytes / blocks)} B via agent core" if blocks else "none"
    return f"{through_core}, {fmt_int(other)} other" if blocks or other else through_core


class Table:
    def __init__(self):
        self.rows = []

    def section(self, title):
        self.rows.append((f"**{title}**", "", "", ""))

    def row(self, figure, ours, other="", ratio=""):
        self.rows.append((figure, ours, other, ratio))

    def print(self):
        header = ("Figure", "Ours", "Peer, floor or budget", "Ours ÷ it")
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join(["---", "--:", "--:", "--:"]) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def micro_rows(table, module, agent):
    table.section("Micro-benchmarks (Google Benchmark, median of the repetitions)")
    for name in REQUESTS:
        entry = module.get("request/" + name)
        if entry:
            table.row(f"build-and-send {name} ({fmt_int(entry['chars'])} chars), counting channel",
                      fmt_time(entry["ns"]))
    act = module.get("activation/enable_initialized")
    if act:
        table.row("QXCtrl_LteEnableIpv4, Enable TRUE, interfaces present (DOWN, UP, EDIT), counting core",
                  fmt_time(act["ns"]))
    steady = module.get("monitor_callback/steady/counting_core")
    real = agent.get("monitor_callback/steady/agent_core_sim_router")
    if steady:
        table.row("monitor callback, interfaces present, counting core", fmt_time(steady["ns"]))
    if real:
        table.row("monitor callback, interfaces present, agent core + simulated router"
                  f"{heap_note(real)}", fmt_time(real["ns"]))
    init = module.get("monitor_callback/initializing/counting_core")
    if init:
        table.row("monitor callback, channel missing: 8 requests, 2 warnings printed, counting core",
                  fmt_time(init["ns"]))
    log_rows(table, module, agent)
    json_rows(table, agent)
    pb = agent.get("pb_to_conf")
    if pb:
        table.row("QXCtrl_LtePbToConf", fmt_time(pb["ns"]))


def log_rows(table, module, agent):
    """A printed line next to the three calls its thread tag must make; an
    unprinted one next to its budget."""
    tag_calls = agent.get("reference/thread_tag_calls")
    floor = f"thread tag's 3 calls (thread id, process id, thread name): {fmt_time(tag_calls['ns'])}" \
        if tag_calls else ""
    for printed, label in (("printed", "line printed"), ("not_printed", "line not printed (QX_LogTest 0)")):
        lean = module.get(f"log_statement/{printed}/counting_core")
        full = agent.get(f"log_statement/{printed}/agent_core")
        if lean:
            # The counting core hands the line to a function that discards it
            # unformatted and keeps no flex-log record: the statement's own work,
            # no figure of the agent core's, so no ratio to the agent core's floor.
            how = ", line discarded unformatted" if printed == "printed" else ""
            table.row(f"log statement, {label}, counting core{how}", fmt_time(lean["ns"]))
        if not full:
            continue
        if printed == "printed":
            table.row(f"log statement, {label}, agent core, discarding sink{heap_note(full)}", fmt_time(full["ns"]),
                      floor, fmt_ratio(full["ns"], tag_calls["ns"]) if tag_calls else "")
            conversions = agent.get("reference/thread_tag_calls_and_eight_snprintf")
            if conversions and tag_calls:
                # What snprintf per conversion costs before any walk, escaping,
                # flex-log record or sink: the least a printed line can cost.
                table.row("the floor and the statement's 8 conversions, each a bare snprintf call",
                          fmt_time(conversions["ns"]), floor, fmt_ratio(conversions["ns"], tag_calls["ns"]))
        else:
            table.row(f"log statement, {label}, agent core, flex-log trail kept{heap_note(full)}",
                      fmt_time(full["ns"]), f"budget: {fmt_time(UNPRINTED_STATEMENT_BUDGET_NS)}",
                      fmt_ratio(full["ns"], UNPRINTED_STATEMENT_BUDGET_NS))


def json_rows(table, agent):
    """The module's store and restore next to the same json-c and agent-core
    calls made directly."""
    ours = agent.get("json/module_store_restore")
    floor = agent.get("json/floor_json_c_agent_core_calls")
    calls = agent.get("json/agent_core_string_calls")
    bare = agent.get("json/bare_json_c")
    if ours and floor:
        table.row("QXCtrl_LteConfToJson + QXCtrl_LteJsonToConf (4 members added, 3 read), agent core",
                  fmt_time(ours["ns"]),
                  f"same json-c calls + the agent-core calls (7 compares, 2 copies): {fmt_time(floor['ns'])}",
                  fmt_ratio(ours["ns"], floor["ns"]))
    if calls:
        table.row("the agent core's share: 7 QX_SafeStrCmp + 2 QX_SafeStrCopy", fmt_time(calls["ns"]))
    if ours and bare:
        table.row("the same store and restore", fmt_time(ours["ns"]),
                  f"bare json-c, same members, no agent-core calls: {fmt_time(bare['ns'])}",
                  fmt_ratio(ours["ns"], bare["ns"]))


def dialer_rows(table, dialer):
    where = "own pid namespace" if dialer["own_pid_namespace"] else "the machine's process table"
    table.section(f"Dialer scan, no dialer running ({fmt_int(dialer['processes'])} processes, {where}, "
                  f"median of {dialer['runs']} runs)")
    table.row("_QXCtrl_LteSinglePdnDisable, agent core", fmt_time(dialer["module_ns"]),
              f"pgrep -f ECM_DEMO: {fmt_time(dialer['pgrep_ns'])}",
              fmt_ratio(dialer["module_ns"], dialer["pgrep_ns"]))
    table.row("time per process (table difference, start-up removed)",
              fmt_time(dialer["module_ns_per_process"]),
              f"pgrep: {fmt_time(dialer['pgrep_ns_per_process'])}; "
              f"bare open/read/close loop: {fmt_time(dialer['floor_ns_per_process'])}",
              f"{fmt_ratio(dialer['module_ns_per_process'], dialer['pgrep_ns_per_process'])}; "
              f"{fmt_ratio(dialer['module_ns_per_process'], dialer['floor_ns_per_process'])}")
    if dialer["syscalls_counted"]:
        table.row(f"system calls per process (strace -f -c): {dialer['module_syscall_mix']}",
                  f"{dialer['module_syscalls_per_process']:.2f}",
                  f"pgrep: {dialer['pgrep_syscalls_per_process']:.2f} ({dialer['pgrep_syscall_mix']}); "
                  "floor: 3 (open, read, close)",
                  f"{fmt_ratio(dialer['module_syscalls_per_process'], dialer['pgrep_syscalls_per_process'])}; "
                  f"{dialer['module_syscalls_per_process'] / 3:.2f}")
    else:
        table.row("system calls per process", "not counted (no strace)")
    if dialer.get("qxlte_measured"):
        qxlte_rows(table, dialer)


def qxlte_rows(table, dialer):
    """The whole qxlte dialer stop: the same scan with its command-line reads
    and kills recorded, as a user runs it."""
    table.row("qxlte dialer stop, the whole process", fmt_time(dialer["qxlte_ns"]),
              f"pgrep -f ECM_DEMO: {fmt_time(dialer['pgrep_ns'])}",
              fmt_ratio(dialer["qxlte_ns"], dialer["pgrep_ns"]))
    table.row("qxlte dialer stop, time per process (table difference)", fmt_time(dialer["qxlte_ns_per_process"]),
              f"the scan alone: {fmt_time(dialer['module_ns_per_process'])}",
              fmt_ratio(dialer["qxlte_ns_per_process"], dialer["module_ns_per_process"]))
    if dialer["qxlte_syscalls_counted"]:
        table.row(f"qxlte dialer stop, system calls per process (strace -f -c): {dialer['qxlte_syscall_mix']}",
                  f"{dialer['qxlte_syscalls_per_process']:.2f}",
                  f"the scan alone: {dialer['module_syscalls_per_process']:.2f}; floor: 3 (open, read, close)",
                  f"{dialer['qxlte_syscalls_per_process'] / 3:.2f}")


def footprint_rows(table, footprint, module):
    table.section("Footprint")
    if footprint:
        table.row(f"libqxctrllte.so stripped, x86-64 ({footprint['x86_64_build']})",
                  f"{fmt_int(footprint['x86_64_stripped'])} B")
        if footprint.get("mipsel_stripped"):
            table.row(f"libqxctrllte.so stripped, mipsel ({footprint['mipsel_build']})",
                      f"{fmt_int(footprint['mipsel_stripped'])} B")
        else:
            table.row("libqxctrllte.so stripped, mipsel", "no build/mipsel (scripts/cross-mips.sh mipsel)")
        table.row("NEEDED", ", ".join(footprint["needed"]))
    for name, label, blocks in HEAP_BUDGETS:
        entry = module.get(name)
        if not entry:
            continue
        if "heap_allocs" not in entry:
            table.row(f"heap per {label}", "not counted (sanitizer build)")
            continue
        table.row(f"heap allocations per {label}", fmt_blocks(entry["core_allocs"], entry["core_bytes"],
                                                              entry["heap_allocs"] - entry["core_allocs"]),
                  "budget: " + fmt_blocks(blocks, blocks * REQUEST_BUFFER_BYTES, 0))
    if footprint and footprint.get("demo_peak_rss_kib"):
        table.row("peak resident size, qxlte demo", f"{fmt_int(footprint['demo_peak_rss_kib'])} KiB",
                  f"qxlte --version (same program, no work): {fmt_int(footprint['version_peak_rss_kib'])} KiB",
                  fmt_ratio(footprint["demo_peak_rss_kib"], footprint["version_peak_rss_kib"]))
    elif footprint:
        table.row("peak resident size, qxlte demo", "qxlte not built")


NETCONF_KINDS = [
    ("accepted", "accepted edit-config (QX_NETCONF_CHANNEL_UP_XML)"),
    ("refused", "refused edit-config (the same as create: rpc-error data-exists)"),
    ("get", "get (the interface lookup, QX_ComwareGetIfIndexByName)"),
    ("setup", "connection set-up (connect, host key, key auth, subsystem, hellos)"),
]
# The client's goals against the bare libssh floor, median and p99; a refused
# edit's reply (its rpc-error read, then logged) may take a little more.
NETCONF_GOALS = {"median": 1.1, "p99": 1.5}
NETCONF_REFUSED_MEDIAN_GOAL = 1.2


# The refused edit against a router whose rpc-errors carry a long error-info
# (qxcomware-sim --misbehave long-error-info=800).
NETCONF_LONG_INFO_KINDS = [
    ("refused", "refused edit-config, rpc-error with 800 more characters of error-info"),
]


def netconf_rows(table, netconf, in_memory, long_info=None):
    table.section("NETCONF over SSH to the served simulated router, one session per client, 127.0.0.1, "
                  "clients taking turns in one run")
    if not netconf or netconf.get("pending"):
        table.row("agent core's NETCONF-over-SSH client", "pending", (netconf or {}).get("pending", "not measured"))
        return
    netconf_kind_rows(table, netconf, NETCONF_KINDS)
    if long_info and not long_info.get("pending"):
        netconf_kind_rows(table, long_info, NETCONF_LONG_INFO_KINDS)
    if in_memory:
        table.row("accepted edit-config through the agent core's channel to the simulated router in process "
                  "(Google Benchmark)", fmt_time(in_memory["ns"]))


def netconf_kind_rows(table, netconf, kinds):
    rows = netconf["rows"]
    tick_ms = netconf["tick_s"] * 1000
    for kind, label in kinds:
        clients = rows.get(kind)
        if not clients:
            continue
        ours, floor = clients["project"], clients["floor"]
        goals = kind != "setup"
        for stat in ("median", "p99"):
            bound = NETCONF_REFUSED_MEDIAN_GOAL if kind == "refused" and stat == "median" else NETCONF_GOALS[stat]
            goal = f", goal ≤ {bound}×" if goals else ""
            table.row(f"{label}, agent core's client, {stat} of {ours['n']}", fmt_time(ours[f"{stat}_ns"]),
                      f"bare libssh client: {fmt_time(floor[f'{stat}_ns'])}{goal}",
                      fmt_ratio(ours[f"{stat}_ns"], floor[f"{stat}_ns"]))
        cpu = netconf.get("cpu", {}).get(kind, {})
        if "project" in cpu and "floor" in cpu:
            table.row(f"… processor time the client spent on it, median of {cpu['project']['n']}",
                      fmt_time(cpu["project"]["median_ns"]), f"bare libssh client: {fmt_time(cpu['floor']['median_ns'])}",
                      fmt_ratio(cpu["project"]["median_ns"], cpu["floor"]["median_ns"]))
        heap = netconf.get("heap", {}).get(kind, {})
        if heap.get("project") is not None and heap.get("floor") is not None:
            table.row("… heap allocations per request, libssh's included (median of 21)", fmt_int(heap["project"]),
                      f"bare libssh client: {fmt_int(heap['floor'])} (libssh's own)")
        for name, what in (("ncclient", "as shipped"), ("ncclient_tick", f"poll lowered to {tick_ms:g} ms")):
            peer = clients.get(name)
            if peer:
                table.row(f"… python3-ncclient {what}, median of {peer['n']} (its ÷ ours)",
                          fmt_time(ours["median_ns"]), f"ncclient: {fmt_time(peer['median_ns'])}",
                          fmt_ratio(peer["median_ns"], ours["median_ns"]))
        for name, what in (("router_in_memory", "in memory"), ("router_state_file", "with its state file")):
            own = clients.get(name)
            if own:
                table.row(f"… the simulated router's own work on it, {what}, median of {own['n']} "
                          "(share of our round trip)", fmt_time(own["median_ns"]),
                          f"our round trip: {fmt_time(ours['median_ns'])}",
                          fmt_ratio(own["median_ns"], ours["median_ns"]))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    module = medians(load(folder, "module.json"))
    agent = medians(load(folder, "agentcore.json"))
    table = Table()
    micro_rows(table, module, agent)
    dialer = load(folder, "dialer.json")
    if dialer:
        dialer_rows(table, dialer)
    footprint_rows(table, load(folder, "footprint.json"), module)
    netconf_rows(table, load(folder, "netconf.json"), agent.get("simulated_router/edit_config_in_memory"),
                 load(folder, "netconf-long-error-info.json"))
    table.print()


if __name__ == "__main__":
    main()
