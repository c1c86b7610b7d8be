#!/usr/bin/python3
"""The floor of a launch on SDL2 and OpenGL here, against mupdf-gl and zantorel, under Xvfb.

    launch_floor.py FLOOR PDF [ROUNDS] [ZANTOREL...]

FLOOR is bench_launch_floor (the window system, a window, a GL context, a clear and two
swaps, nothing else); each of its steps is timed from the stamp taken before its spawn.
"floor --events-first" starts SDL's events before its window system, as the shell does
("events" is the end of the events' start); "floor --preload" also begins there a side
thread that loads the GL driver's libraries as the shell does ("preload" is its end), and
"floor --threaded" an idle thread, its control (the program has side threads there).
mupdf-gl's figure is its first window whose centre is no longer black (as in
launch_bench.py), each ZANTOREL's is its first swap that painted page 1 exactly. All are
run in turns, ROUNDS times (default 7), and the medians printed.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import first_page_ms, monotonic_ns, peer_first_ms
from shell_bench import environment
from measured import run_bench

STEPS = ("main", "sdl_init", "window", "context", "swap1", "swap2")

def steps_of(flags):
    events = ("events",) if {"--events-first", "--preload", "--threaded"} & set(flags) else ()
    return STEPS + events + (("preload",) if "--preload" in flags else ())


def floor_steps(floor, root, flags, steps):
    stamp = monotonic_ns()
    proc = subprocess.Popen([floor] + flags, env=environment(root), stdout=subprocess.PIPE, text=True)
    seen = {}
    try:
        while len(seen) < len(steps):
            line = proc.stdout.readline()
            if not line:
                raise RuntimeError("the floor program ended before its second swap")
            step, ns = line.split()
            seen[step] = (int(ns) - stamp) / 1e6
    finally:
        proc.terminate()
        proc.wait(timeout=30)
    return seen


def main():
    floor, pdf = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    programs = sys.argv[4:]
    variants = {"floor": [], "floor --no-dbus": ["--no-dbus"], "floor --gl2": ["--gl2"],
                "floor --events-first": ["--events-first"], "floor --threaded": ["--threaded"],
                "floor --preload": ["--preload"]}
    variant_steps = {name: steps_of(flags) for name, flags in variants.items()}
    steps = {name: {s: [] for s in variant_steps[name]} for name in variants}
    peer, ours = [], {p: [] for p in programs}
    with tempfile.TemporaryDirectory() as root:
        for _ in range(rounds):
            for name, flags in variants.items():
                with tempfile.TemporaryDirectory(dir=root) as run:
                    for step, ms in floor_steps(floor, run, flags, variant_steps[name]).items():
                        steps[name][step].append(ms)
                time.sleep(0.3)
            with tempfile.TemporaryDirectory(dir=root) as run:
                peer.append(peer_first_ms(pdf, run))
            time.sleep(0.3)
            for p in programs:
                with tempfile.TemporaryDirectory(dir=root) as run:
                    ours[p].append(first_page_ms(p, pdf, run))
                time.sleep(0.3)
    for name in variants:
        print(f"{name}: " + ", ".join(f"{s} {statistics.median(steps[name][s]):.1f}" for s in variant_steps[name]) + " ms")
    print(f"mupdf-gl {os.path.basename(pdf)}: page shown {statistics.median(peer):.0f} ms "
          f"(runs {', '.join(f'{v:.0f}' for v in peer)})")
    for p in programs:
        print(f"{p}: page 1 exact {statistics.median(ours[p]):.0f} ms "
              f"(runs {', '.join(f'{v:.0f}' for v in ours[p])})")
    print(f"load {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    run_bench(main)
