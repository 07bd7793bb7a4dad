#!/usr/bin/env python3
"""Replays the same streams on loopback to each receiver in turns and sets their figures side by side.

  replay.py OUT.json BIN_DIR [ROUNDS] [--against OTHER_BIN_DIR]

Streams: 500,000 frames of 64 bytes and 200,000 of 255 and 291 bytes (connected data, then the
closing version reply), written once by ravelin_replay_gen. Receivers (ravelin_replay_client
recv|copy|tl2|facade): a copy-only reader on a plain blocking socket (the limit of any client), a
copy-only reader of the same socket as the link's (TClientSocket on the event loop: the limit of
the receive path), TL2's OnData and the facade's OnData. In each round every receiver reads each
stream once, the order rotating from round to round. A run's figure is frames per second over the
engine's read_all_s (first byte to the client's close). Per receiver the table shows the median
rate, `of copy` and `of recv`, the medians over the rounds of its rate against each copy-only
reader's in the same round, and the allocations per frame once 1000 frames have come.
With --against, the tl2 and facade clients of another build (another tree's bench directory) join
every round as tl2@other and facade@other, so that two versions meet the same state of the machine.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

RECEIVERS = ["recv", "copy", "tl2", "facade"]
STREAMS = [(28, 500000), (219, 200000), (255, 200000)]


def run(bindir, receiver, stream, frames, clientdir=None):
    engine = subprocess.Popen([os.path.join(bindir, "ravelin_replay_engine"), stream],
                              stdout=subprocess.PIPE, text=True)
    try:
        port = engine.stdout.readline().split()[1]
        client = subprocess.run([os.path.join(clientdir or bindir, "ravelin_replay_client"), port,
                                 receiver],
                                check=True, capture_output=True, text=True, timeout=120)
    finally:
        tail = engine.communicate(timeout=120)[0]
    served = json.loads(tail.strip().splitlines()[-1])
    seen = json.loads(client.stdout.strip().splitlines()[-1])
    if seen["frames"] != frames:
        raise RuntimeError(f"{receiver} saw {seen['frames']} of {frames} frames")
    return frames / served["read_all_s"], seen["allocs_per_frame"]


def main():
    args = sys.argv[1:]
    other = None
    if "--against" in args:
        at = args.index("--against")
        other = args[at + 1]
        del args[at:at + 2]
    out, bindir = args[0], args[1]
    rounds = int(args[2]) if len(args) > 2 else 12
    # (name, client directory, client receiver)
    receivers = [(r, bindir, r) for r in RECEIVERS]
    if other:
        receivers += [(r + "@other", other, r) for r in ("tl2", "facade")]
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for data, frames in STREAMS:
            folder = os.path.join(scratch, str(frames))
            if not os.path.isdir(folder):
                subprocess.run([os.path.join(bindir, "ravelin_replay_gen"), folder, str(frames)],
                               check=True, stdout=subprocess.DEVNULL)
            stream = os.path.join(folder, f"data{data}.agw")
            rates = {name: [] for name, _, _ in receivers}
            allocs = {name: [] for name, _, _ in receivers}
            for i in range(rounds):
                turn = i % len(receivers)
                for name, clientdir, receiver in receivers[turn:] + receivers[:turn]:
                    rate, alloc = run(bindir, receiver, stream, frames, clientdir)
                    rates[name].append(rate)
                    allocs[name].append(alloc)
            for receiver, _, _ in receivers:
                def ratio(base):
                    return round(statistics.median(
                        a / c for a, c in zip(rates[receiver], rates[base])), 3)
                rows.append({"frame_bytes": 36 + data, "frames": frames, "receiver": receiver,
                             "frames_per_s": round(statistics.median(rates[receiver])),
                             "of_copy": ratio("copy"), "of_recv": ratio("recv"),
                             "allocs_per_frame": max(allocs[receiver]),
                             "rounds": [round(r) for r in rates[receiver]]})
    print(f"{'frame':>6} {'frames':>8} {'receiver':>12} {'frames/s':>12} {'of copy':>8} {'of recv':>8} "
          f"{'allocs/frame':>13}")
    for r in rows:
        print(f"{r['frame_bytes']:>5}B {r['frames']:>8} {r['receiver']:>12} {r['frames_per_s']:>12,} "
              f"{r['of_copy']:>8.2f} {r['of_recv']:>8.2f} {r['allocs_per_frame']:>13.4f}")
    with open(out, "w") as f:
        json.dump({"rounds": rounds, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
