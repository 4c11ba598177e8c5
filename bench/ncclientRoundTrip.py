#!/usr/bin/env python3
"""The same edit-config as qxbench_netconf sends, sent by python3-ncclient to
the same server on one session: median round trip of edit_config.

  ncclientRoundTrip.py --port PORT --fixture DIR --request FILE [--runs R] [--tick S] [--json FILE]

ncclient's session thread sends a queued request only when it wakes, every
TICK seconds (0.1 as shipped) unless data arrives; --tick sets that interval, to
see what the round trip costs without the wait.
"""
import argparse
import json
import re
import statistics
import time

from ncclient import manager
from ncclient.transport import ssh as ncclient_ssh

NETCONF_BASE_NS = "urn:ietf:params:xml:ns:netconf:base:1.0"
WARM_UP_RUNS = 3


def config_of(request):
    """The request's config element, standing alone: the rpc's namespaces
    (the base one and its second name web) declared on it."""
    match = re.search(r"<config>(.*)</config>", request, re.S)
    if not match:
        raise SystemExit("ncclientRoundTrip: the request holds no config element")
    return f'<config xmlns="{NETCONF_BASE_NS}" xmlns:web="{NETCONF_BASE_NS}">{match.group(1)}</config>'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--request", required=True)
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--tick", type=float)
    parser.add_argument("--json")
    args = parser.parse_args()
    if args.tick is not None:
        ncclient_ssh.TICK = args.tick

    with open(args.request) as f:
        config = config_of(f.read())
    # The fixture's host key is fresh for every server; the connection is to
    # 127.0.0.1 only.
    with manager.connect(host="127.0.0.1", port=args.port, key_filename=f"{args.fixture}/client_key",
                         hostkey_verify=False, allow_agent=False, look_for_keys=False) as session:
        times = []
        for run in range(WARM_UP_RUNS + args.runs):
            start = time.perf_counter_ns()
            session.edit_config(target="running", config=config)
            elapsed = time.perf_counter_ns() - start
            if run >= WARM_UP_RUNS:
                times.append(elapsed)
    median = int(statistics.median(times))
    print(f"python3-ncclient (TICK {ncclient_ssh.TICK} s): edit-config round trip, median of {args.runs}: "
          f"{median / 1e6:.3f} ms")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"runs": args.runs, "tick_s": ncclient_ssh.TICK, "ncclient_ns": median,
                       "ncclient_min_ns": min(times)}, f)


if __name__ == "__main__":
    main()
