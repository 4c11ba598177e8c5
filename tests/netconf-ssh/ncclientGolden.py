#!/usr/bin/python3
"""Replays the LTE module's golden edit-config requests with ncclient, an
independent NETCONF client, against a NETCONF server over SSH.

Each request's <config> goes out in ncclient's own rpc envelope (its own
message-id, default operation merge). Prints one JSON object: the outcome of
each request in order, and the IfIndex of the channel interface as a subtree
get on the interface table reads it afterwards."""
import argparse
import json
import os
import sys

from lxml import etree
from ncclient import manager
from ncclient.operations import RPCError

BASE_NS = "urn:ietf:params:xml:ns:netconf:base:1.0"
CHANNEL_IF_NAME = "Eth-channel1/0/0:0"


def golden_config(path):
    rpc = etree.parse(path).getroot()
    config = rpc.find("{%s}edit-config/{%s}config" % (BASE_NS, BASE_NS))
    if config is None:
        sys.exit("%s: no edit-config/config" % path)
    return config


def host_key(known_hosts):
    with open(known_hosts) as lines:
        return lines.readline().split()[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--known-hosts", required=True)
    parser.add_argument("--data-ns", required=True)
    parser.add_argument("--golden-dir", required=True)
    parser.add_argument("requests", nargs="+")
    args = parser.parse_args()

    outcomes = []
    with manager.connect(host="127.0.0.1", port=args.port, username=args.user, key_filename=args.key,
                         hostkey_b64=host_key(args.known_hosts), allow_agent=False, look_for_keys=False,
                         timeout=10, device_params={"name": "default"}) as session:
        for name in args.requests:
            config = golden_config(os.path.join(args.golden_dir, name + ".xml"))
            try:
                reply = session.edit_config(target="running", config=config)
                outcomes.append({"request": name, "ok": reply.ok})
            except RPCError as error:
                outcomes.append({"request": name, "ok": False, "tag": error.tag})
        lookup = ("<top xmlns='%s'><Ifmgr><Interfaces><Interface><IfIndex/><Name>%s</Name></Interface>"
                  "</Interfaces></Ifmgr></top>" % (args.data_ns, CHANNEL_IF_NAME))
        data = session.get(filter=("subtree", lookup)).data_ele
        index = data.find(".//{%s}IfIndex" % args.data_ns)
    print(json.dumps({"requests": outcomes, "channelIfIndex": None if index is None else int(index.text)}))


if __name__ == "__main__":
    main()
