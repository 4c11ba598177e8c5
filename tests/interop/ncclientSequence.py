#!/usr/bin/python3
"""Drives a NETCONF server over SSH with ncclient's manager API as a script
writer would: connect, get_config, lock, edit_config, unlock.

Each step prints one line: "STEP: ok" (get_config adds the namespaces of the
data's top-level elements), or "STEP: failed: WHY". The first failure ends
the run with exit status 1."""
import argparse
import sys

from ncclient import manager
from ncclient.operations import RPCError

BASE_NS = "urn:ietf:params:xml:ns:netconf:base:1.0"
# Bounds of a step and of the edit file.
TIMEOUT_SECONDS = 10
MAX_EDIT_BYTES = 64 * 1024


def host_key(known_hosts):
    with open(known_hosts) as lines:
        return lines.readline().split()[2]


def edit_config_element(path):
    with open(path, "rb") as content:
        text = content.read(MAX_EDIT_BYTES + 1)
    if len(text) > MAX_EDIT_BYTES:
        sys.exit("%s: larger than %d bytes" % (path, MAX_EDIT_BYTES))
    return "<config xmlns='%s'>%s</config>" % (BASE_NS, text.decode())


def data_namespaces(reply):
    return sorted({element.tag[1:].split("}")[0] for element in reply.data_ele if element.tag.startswith("{")})


def step(name, action):
    try:
        reply = action()
    except RPCError as error:
        print("%s: failed: rpc-error %s: %s" % (name, error.tag, error.message), flush=True)
        return None
    except Exception as error:  # any other failure of the client ends the run
        print("%s: failed: %s: %s" % (name, type(error).__name__, error), flush=True)
        return None
    if not reply.ok:
        print("%s: failed: reply not ok" % name, flush=True)
        return None
    return reply


def run(session, edit):
    reply = step("get_config", lambda: session.get_config(source="running"))
    if reply is None:
        return False
    print("get_config: ok %s" % " ".join(data_namespaces(reply)), flush=True)
    for name, action in (("lock", lambda: session.lock(target="running")),
                         ("edit_config", lambda: session.edit_config(target="running", config=edit)),
                         ("unlock", lambda: session.unlock(target="running"))):
        if step(name, action) is None:
            return False
        print("%s: ok" % name, flush=True)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--known-hosts", required=True)
    parser.add_argument("--config", required=True, help="file holding the content of the edit's <config>")
    args = parser.parse_args()

    edit = edit_config_element(args.config)
    try:
        session = manager.connect(host="127.0.0.1", port=args.port, username=args.user, key_filename=args.key,
                                  hostkey_b64=host_key(args.known_hosts), allow_agent=False, look_for_keys=False,
                                  timeout=TIMEOUT_SECONDS, device_params={"name": "default"})
    except Exception as error:  # the connection's failure is the result to print
        print("connect: failed: %s: %s" % (type(error).__name__, error), flush=True)
        return 1
    session.timeout = TIMEOUT_SECONDS
    print("connect: ok", flush=True)
    with session:
        succeeded = run(session, edit)
    return 0 if succeeded else 1


if __name__ == "__main__":
    sys.exit(main())
