#!/usr/bin/env python3
"""Plots the spread of the NETCONF round trips as one SVG: a box per client
and request kind on a log time axis, from the samples qxbench_netconf
--samples DIR writes (DIR/CLIENT.csv, "kind,round_trip_ns" a line).

    plotRoundTrips.py SAMPLES_DIR OUT.svg [--title TEXT]

The box spans the quartiles, its line is the median (written above it), the
whiskers reach the 1st and 99th percentiles and the dots are the samples
beyond them. Exit status 3: matplotlib is missing (the reason on standard
error); 1: no samples, or one that cannot be read.
"""
import argparse
import csv
import importlib.util
import os
import sys

# Clients in the order drawn: legend, the short name a sample count is
# given under, colour.
CLIENTS = [
    ("project", "agent core's client", "ours", "#1f77b4"),
    ("floor", "bare libssh client (floor)", "floor", "#7f7f7f"),
    ("ncclient_tick", "python3-ncclient, poll lowered to 1 ms", "ncclient 1 ms", "#ff7f0e"),
    ("ncclient", "python3-ncclient as shipped", "ncclient as shipped", "#d62728"),
]
KINDS = [
    ("accepted", "accepted edit-config"),
    ("refused", "refused edit-config\n(rpc-error data-exists)"),
    ("get", "get\n(interface lookup)"),
    ("setup", "connection set-up\n(to the server's hello)"),
]
# A samples file of a run is a few kilobytes; anything far larger is not one.
MAX_SAMPLES_FILE_BYTES = 16 * 1024 * 1024
WHISKER_PERCENTILES = (1, 99)
BOX_WIDTH = 0.18
FIGURE_INCHES = (10, 5.6)
# Time ticks on the log axis: nanoseconds -> label.
TIME_UNITS = [(1e9, "s"), (1e6, "ms"), (1e3, "µs"), (1.0, "ns")]


class SamplesError(Exception):
    pass


def read_samples(folder):
    """client -> kind -> [seconds]."""
    samples = {}
    for client, *_ in CLIENTS:
        path = os.path.join(folder, client + ".csv")
        if not os.path.exists(path):
            continue
        if os.path.getsize(path) > MAX_SAMPLES_FILE_BYTES:
            raise SamplesError(f"{path}: larger than {MAX_SAMPLES_FILE_BYTES} bytes")
        with open(path, newline="") as f:
            for row in csv.DictReader(f):
                try:
                    seconds = int(row["round_trip_ns"]) / 1e9
                    kind = row["kind"]
                except (KeyError, TypeError, ValueError):
                    raise SamplesError(f"{path}: not a line of kind,round_trip_ns: {row}")
                samples.setdefault(client, {}).setdefault(kind, []).append(seconds)
    if not samples:
        raise SamplesError(f"no samples in {folder}")
    return samples


def time_label(seconds, _position=None):
    ns = seconds * 1e9
    for scale, unit in TIME_UNITS:
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def counts_label(samples, clients, kind):
    """"n = 200 each, 40 ncclient as shipped": the samples behind each box."""
    counts = [(len(samples[client].get(kind, [])), short) for client, _, short, _ in clients]
    most = max((n for n, _ in counts), key=[n for n, _ in counts].count)
    others = [f"{n} {short}" for n, short in counts if n != most]
    return ", ".join([f"n = {most} each" if len(counts) > 1 else f"n = {most}"] + others)


def plot(samples, out_path, title):
    import matplotlib

    matplotlib.use("Agg")
    matplotlib.rcParams["svg.fonttype"] = "none"  # text as text, no glyph outlines
    matplotlib.rcParams["svg.hashsalt"] = "qxbench"  # the same ids for the same figure
    import matplotlib.pyplot as plt
    from matplotlib.patches import Patch
    from matplotlib.ticker import FuncFormatter, LogLocator

    kinds = [(kind, label) for kind, label in KINDS if any(kind in by_kind for by_kind in samples.values())]
    clients = [client for client in CLIENTS if client[0] in samples]
    fig, ax = plt.subplots(figsize=FIGURE_INCHES)
    for k, (kind, _) in enumerate(kinds):
        for c, (client, _, _, colour) in enumerate(clients):
            times = samples[client].get(kind)
            if not times:
                continue
            x = k + (c - (len(clients) - 1) / 2) * (BOX_WIDTH + 0.02)
            parts = ax.boxplot([times], positions=[x], widths=BOX_WIDTH, whis=WHISKER_PERCENTILES,
                               patch_artist=True, manage_ticks=False,
                               flierprops={"marker": ".", "markersize": 2, "markeredgecolor": colour},
                               medianprops={"color": "black"})
            parts["boxes"][0].set(facecolor=colour, edgecolor=colour, alpha=0.75)
            median = sorted(times)[len(times) // 2]
            ax.annotate(time_label(median), (x, max(times)), xytext=(0, 3), textcoords="offset points",
                        ha="center", va="bottom", fontsize=6, rotation=90)
    ax.set_yscale("log")
    ax.yaxis.set_major_locator(LogLocator(base=10))
    ax.yaxis.set_major_formatter(FuncFormatter(time_label))
    ax.set_ylabel("round trip, log scale (µs, ms, s)")
    ax.set_xticks(range(len(kinds)))
    ax.set_xticklabels([f"{label}\n{counts_label(samples, clients, kind)}" for kind, label in kinds], fontsize=8)
    ax.set_xlabel("request kind (n: the round trips behind each box)")
    ax.set_xlim(-0.5, len(kinds) - 0.5)
    bottom, top = ax.get_ylim()
    ax.set_ylim(bottom, top * 4)  # room for the median labels
    ax.grid(axis="y", which="major", alpha=0.3)
    ax.legend(handles=[Patch(facecolor=colour, alpha=0.75, label=label) for _, label, _, colour in clients],
              loc="upper left", fontsize=8)
    ax.set_title("NETCONF over SSH to the served simulated router, 127.0.0.1"
                 + (f"\n{title}" if title else ""), fontsize=10)
    fig.text(0.99, 0.005, "box: quartiles and median (written above); whiskers: 1st to 99th percentile; "
             "dots: beyond them", ha="right", va="bottom", fontsize=7)
    fig.tight_layout(rect=(0, 0.02, 1, 1))
    fig.savefig(out_path, format="svg", metadata={"Date": None})


def main():
    parser = argparse.ArgumentParser(description="Plots the NETCONF round trips' spread as one SVG.")
    parser.add_argument("samples_dir")
    parser.add_argument("out_svg")
    parser.add_argument("--title", default="")
    args = parser.parse_args()
    if importlib.util.find_spec("matplotlib") is None:
        print("matplotlib is missing (Debian: python3-matplotlib)", file=sys.stderr)
        return 3
    try:
        samples = read_samples(args.samples_dir)
    except (OSError, SamplesError) as error:
        print(error, file=sys.stderr)
        return 1
    plot(samples, args.out_svg, args.title)
    return 0


if __name__ == "__main__":
    sys.exit(main())
