#!/usr/bin/env python3
"""Runs two builds of the benchmarks in turns and sets their figures next to each other.

  side_by_side.py OUT.json FILTER ROUNDS LABEL_A BINARY_A LABEL_B BINARY_B

Every benchmark FILTER selects is run once per round in each build, the two runs back to back (the
order alternating from round to round), so both builds meet the same state of a shared machine. A
run's figure is its time per item (per frame or per call, from items_per_second; the CPU time per
iteration when it counts no items). Per benchmark the table shows the median figure of each build,
`diff`, the median over the rounds of A's figure against B's in the same round (> 0: A slower), and
`noise`, half the range of those per-round differences. A difference no larger than the noise is
within noise. The rows and every round's figures go to OUT.json.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
MIN_TIME = "0.1"
# Below this the loop is empty in a build: a ratio would mean nothing, the difference in ns does.
EMPTY_NS = 0.05


def names(binary, pattern):
    listed = subprocess.run([binary, "--benchmark_list_tests", "--benchmark_filter=" + pattern],
                            check=True, capture_output=True, text=True).stdout
    return [line.strip() for line in listed.splitlines() if line.strip()]


def figure(binary, name, scratch):
    """Time per item in ns of one run of one benchmark, or None when it reported an error."""
    subprocess.run([binary, f"--benchmark_filter=^{name}$", "--benchmark_min_time=" + MIN_TIME,
                    "--benchmark_out=" + scratch, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(scratch) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    if len(runs) != 1 or runs[0].get("error_occurred"):
        return None
    run = runs[0]
    if run.get("items_per_second"):
        return 1e9 / run["items_per_second"]
    return run["cpu_time"] * UNIT_NS[run.get("time_unit", "ns")]


def row(name, label_a, label_b, a, b):
    ma, mb = statistics.median(a), statistics.median(b)
    out = {"name": name, label_a + "_ns": round(ma, 3), label_b + "_ns": round(mb, 3),
           "diff_ns": round(ma - mb, 3), "rounds": {label_a: a, label_b: b}}
    if min(b) < EMPTY_NS:
        out.update(diff_pct=None, noise_pct=None, within_noise=None)
        return out
    diffs = [(x / y - 1) * 100 for x, y in zip(a, b)]
    diff = statistics.median(diffs)
    noise = (max(diffs) - min(diffs)) / 2
    out.update(diff_pct=round(diff, 2), noise_pct=round(noise, 2), within_noise=abs(diff) <= noise)
    return out


def main(argv):
    if len(argv) != 8:
        sys.exit(__doc__)
    out_path, pattern, rounds, label_a, bin_a, label_b, bin_b = argv[1:]
    rounds = int(rounds)
    listed = names(bin_a, pattern)
    rows = []
    fd, scratch = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    try:
        for name in listed:
            a, b = [], []
            for r in range(rounds):
                order = [(bin_a, a), (bin_b, b)]
                for binary, into in order if r % 2 == 0 else reversed(order):
                    into.append(figure(binary, name, scratch))
            if None in a or None in b:
                print(f"{name}: a run reported an error, left out", file=sys.stderr)
                continue
            rows.append(row(name, label_a, label_b, a, b))
    finally:
        os.unlink(scratch)

    width = max([len(r["name"]) for r in rows] + [9])
    print(f"{'benchmark':<{width}} {label_a + ' ns':>12} {label_b + ' ns':>12} {'diff ns':>9} "
          f"{'diff':>7} {'noise':>7}")
    for r in rows:
        pct = "" if r["diff_pct"] is None else f"{r['diff_pct']:>+6.1f}% {r['noise_pct']:>6.1f}%"
        verdict = "  outside noise" if r["within_noise"] is False else ""
        print(f"{r['name']:<{width}} {r[label_a + '_ns']:>12.2f} {r[label_b + '_ns']:>12.2f} "
              f"{r['diff_ns']:>+9.2f} {pct}{verdict}")
    judged = [r for r in rows if r["within_noise"] is not None]
    within = sum(r["within_noise"] for r in judged)
    print(f"{within} of {len(judged)} within noise over {rounds} rounds ({label_a} against "
          f"{label_b}; diff > 0: {label_a} slower)")
    with open(out_path, "w") as f:
        json.dump({"a": label_a, "b": label_b, "rounds": rounds, "min_time_s": float(MIN_TIME),
                   "benchmarks": rows}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv)
