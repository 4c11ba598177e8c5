#!/usr/bin/env python3
"""python3-ncclient as the peer in qxbench_netconf's run: the same requests as
the agent core's client sends, sent by ncclient to the same server.

  ncclientRoundTrip.py --port PORT --fixture DIR --accepted FILE --refused FILE --get FILE [--tick S]

Driven over standard input like qxbench_netconf_floor, one command a line:
"accepted N", "refused N", "get N" (on one session) or "setup N" (fresh
sessions, each up to the server's hello); answers "ok T1 ... TN" in
nanoseconds, or "error REASON". The edits go out as ncclient's own
edit_config of the request's config element, the get as its get with the
request's subtree filter.

ncclient's session thread sends a queued request only when it wakes, every
TICK seconds (0.1 as shipped) unless data arrives; --tick sets that interval, to
see what the round trip costs without the wait.
"""
import argparse
import re
import sys
import time

from ncclient import manager
from ncclient.operations import RaiseMode
from ncclient.transport import ssh as ncclient_ssh

NETCONF_BASE_NS = "urn:ietf:params:xml:ns:netconf:base:1.0"
RUNS_MAX = 10000


def config_of(request):
    """The request's config element, standing alone: the rpc's namespaces
    (the base one and its second name web) declared on it."""
    match = re.search(r"<config>(.*)</config>", request, re.S)
    if not match:
        raise SystemExit("ncclientRoundTrip: the request holds no config element")
    return f'<config xmlns="{NETCONF_BASE_NS}" xmlns:web="{NETCONF_BASE_NS}">{match.group(1)}</config>'


def filter_of(request):
    match = re.search(r"<filter type='subtree'>(.*)</filter>", request, re.S)
    if not match:
        raise SystemExit("ncclientRoundTrip: the get holds no subtree filter")
    return ("subtree", match.group(1))


def read(path):
    with open(path) as f:
        return f.read()


def connect(args):
    # The fixture's host key is fresh for every server; the connection is to
    # 127.0.0.1 only.
    session = manager.connect(host="127.0.0.1", port=args.port, key_filename=f"{args.fixture}/client_key",
                              hostkey_verify=False, allow_agent=False, look_for_keys=False)
    session.raise_mode = RaiseMode.NONE
    return session


def timed(call, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        call()
        times.append(time.perf_counter_ns() - start)
    return times


def main():
    parser = argparse.ArgumentParser()
    for name in ("--fixture", "--accepted", "--refused", "--get"):
        parser.add_argument(name, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--tick", type=float)
    args = parser.parse_args()
    if args.tick is not None:
        ncclient_ssh.TICK = args.tick
    accepted = config_of(read(args.accepted))
    refused = config_of(read(args.refused))
    subtree = filter_of(read(args.get))
    session = connect(args)

    def edit(config, ok):
        reply = session.edit_config(target="running", config=config)
        if reply.ok != ok:
            raise RuntimeError(f"edit answered {'ok' if reply.ok else 'rpc-error'}")

    def get():
        if not session.get(filter=subtree).ok:
            raise RuntimeError("get refused")

    def setup():
        start = time.perf_counter_ns()
        fresh = connect(args)
        elapsed = time.perf_counter_ns() - start
        fresh.close_session()
        return elapsed

    calls = {"accepted": lambda: edit(accepted, True), "refused": lambda: edit(refused, False), "get": get}
    for line in sys.stdin:
        words = line.split()
        try:
            kind, runs = words[0], int(words[1])
            if not 1 <= runs <= RUNS_MAX:
                raise ValueError("runs out of range")
            if kind == "setup":
                times = [setup() for _ in range(runs)]
            else:
                times = timed(calls[kind], runs)
            print("ok " + " ".join(str(t) for t in times), flush=True)
        except Exception as error:  # the driver reports it and stops
            print(f"error {kind if words else '?'}: {error}".replace("\n", " "), flush=True)
    session.close_session()


if __name__ == "__main__":
    main()
