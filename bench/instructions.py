#!/usr/bin/env python3
"""Instructions per frame, counted by callgrind (user space only), so the figures hold on a shared,
noisy machine.

  instructions.py OUT.json BIN_DIR [--quick]

Each figure is a difference: the same run with N1 and N2 frames, (I2 - I1) / (N2 - N1), so that
start-up and connection costs drop out. Two kinds of run:
  socket  ravelin_replay_client (copy, tl2, facade) reading a stream from ravelin_replay_engine
          on loopback: the whole receive path from the socket to the handler;
  store   ravelin_receive_probe (copy, tl2, facade) fed the same stream in process in reads of a
          given size (1: a byte per read), only the feeding instrumented.
The table and the figures go to OUT.json.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

COLLECTED = re.compile(r"Collected\s*:\s*(\d+)")
RECEIVERS = ["copy", "tl2", "facade"]


def callgrind(args, extra=()):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *extra,
                          *args], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed:\n{run.stderr[-2000:]}")
    return int(COLLECTED.findall(run.stderr)[-1])


def store_count(bindir, receiver, data, read, frames):
    return callgrind([os.path.join(bindir, "ravelin_receive_probe"), receiver, str(data), str(read),
                      str(frames)], ["--instr-atstart=no"])


def socket_count(bindir, receiver, stream):
    engine = subprocess.Popen([os.path.join(bindir, "ravelin_replay_engine"), stream],
                              stdout=subprocess.PIPE, text=True)
    try:
        port = engine.stdout.readline().split()[1]
        return callgrind([os.path.join(bindir, "ravelin_replay_client"), port, receiver])
    finally:
        engine.communicate(timeout=120)


def main():
    out, bindir = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv
    n1, n2 = (2000, 12000) if quick else (10000, 60000)
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        streams = {}
        for n in (n1, n2):
            subprocess.run([os.path.join(bindir, "ravelin_replay_gen"), os.path.join(scratch, str(n)),
                            str(n)], check=True, stdout=subprocess.DEVNULL)
        for data in (28, 219):
            for receiver in RECEIVERS:
                counts = [socket_count(bindir, receiver, os.path.join(scratch, str(n), f"data{data}.agw"))
                          for n in (n1, n2)]
                rows.append({"path": "socket", "receiver": receiver, "frame_bytes": 36 + data,
                             "read": "socket", "per_frame": round((counts[1] - counts[0]) / (n2 - n1), 1)})
            for read in (65536, 1):
                m1, m2 = (n1 // 10, n2 // 10) if read == 1 else (n1, n2)
                for receiver in RECEIVERS:
                    counts = [store_count(bindir, receiver, data, read, n) for n in (m1, m2)]
                    rows.append({"path": "store", "receiver": receiver, "frame_bytes": 36 + data,
                                 "read": read, "per_frame": round((counts[1] - counts[0]) / (m2 - m1), 1)})
    print(f"{'path':7} {'frame':>6} {'read':>7} " + " ".join(f"{r:>9}" for r in RECEIVERS) +
          "   tl2/copy facade/copy")
    for i in range(0, len(rows), len(RECEIVERS)):
        group = rows[i:i + len(RECEIVERS)]
        by = {r["receiver"]: r["per_frame"] for r in group}
        first = group[0]
        print(f"{first['path']:7} {first['frame_bytes']:>5}B {str(first['read']):>7} " +
              " ".join(f"{by[r]:>9.1f}" for r in RECEIVERS) +
              f"   {by['tl2'] / by['copy']:>8.2f} {by['facade'] / by['copy']:>11.2f}")
    with open(out, "w") as f:
        json.dump({"n1": n1, "n2": n2, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
