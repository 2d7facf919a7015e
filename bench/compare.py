"""Runs two commands against each other: hyperfine first (all runs of one, then all
of the other), then RUNS interleaved pairs, so that load that drifts during the run
falls on both sides alike. Prints both commands' times and the ratio first / second.

  compare.py RUNS NAME_A NAME_B -- ARGV_A... -- ARGV_B...

The argument vectors run without a shell, their output discarded."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

runs = int(sys.argv[1])
names = sys.argv[2:4]
rest = sys.argv[5:]
split = rest.index("--")
argvs = [rest[:split], rest[split + 1:]]


def wall(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "h.json")
    # hyperfine takes each command as one text and splits it by shell rules.
    quoted = [" ".join("'" + a.replace("'", "'\\''") + "'" for a in argv) for argv in argvs]
    subprocess.run(["hyperfine", "-N", "--style", "basic", "--warmup", "2", "--runs", str(runs),
                    "--export-json", out, "-n", names[0], quoted[0], "-n", names[1], quoted[1]],
                   check=True, stdout=subprocess.DEVNULL)
    hyper = {r["command"]: r for r in json.load(open(out))["results"]}

pairs = [(wall(argvs[0]), wall(argvs[1])) for _ in range(runs)]
paired = statistics.median(a / b for a, b in pairs)
a, b = hyper[names[0]], hyper[names[1]]
print("  %-22s median %8.1f ms (hyperfine), %8.1f ms (pairs)" %
      (names[0], a["median"] * 1000, statistics.median(p[0] for p in pairs) * 1000))
print("  %-22s median %8.1f ms (hyperfine), %8.1f ms (pairs)" %
      (names[1], b["median"] * 1000, statistics.median(p[1] for p in pairs) * 1000))
print("  ratio %s / %s: %.3f (hyperfine medians), %.3f (median of %d interleaved pairs)" %
      (names[0], names[1], a["median"] / b["median"], paired, runs))
