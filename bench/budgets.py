#!/usr/bin/env python3
"""The budgets of a phone-like run, each against its figure (min / median / max of --runs runs):
window figures from bench/window/window_figures.py (real window under Xvfb), headless figures from the
program's own --stats, the package from the files the build made. `make bench` runs this last.

Usage: budgets.py [--build build/release] [--data RETURNING_PLAYER_DIR] [--runs 5]
Without --data the newest data folder left by startup_bench (a returning player) is used.
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "window"))
import window_figures  # noqa: E402

WORK_P95 = re.compile(r"frame work ms p50 ([0-9.]+) p95 ([0-9.]+) p99 ([0-9.]+)")
PEAK = re.compile(r"peak resident memory ([0-9.]+) MB")
DRAG = "wait 5\ntap 540 1240\nwait 2.5\nstats\ndrag 400 1570 540 700 1.5 hold\nup 540 700\nwait 0.2\nquit\n"


def spread(vals):
    vals = [v for v in vals if v is not None]
    if not vals:
        return "n/a", None
    return f"{min(vals):.3g} / {statistics.median(vals):.3g} / {max(vals):.3g}", statistics.median(vals)


def headless_runs(program, data, runs):
    work, peak = [], []
    for _ in range(runs):
        tmp = tempfile.mkdtemp(prefix="kb-budget-")
        shutil.copytree(data, os.path.join(tmp, "d"))
        script = os.path.join(tmp, "drag.txt")
        with open(script, "w") as f:
            f.write(DRAG)
        out = subprocess.run([program, "--headless", "--data-dir", os.path.join(tmp, "d"), "--script", script,
                              "--stats"], capture_output=True, text=True, timeout=300).stdout
        m, p = WORK_P95.search(out), PEAK.search(out)
        work.append(float(m.group(2)) if m else None)
        peak.append(float(p.group(1)) if p else None)
        shutil.rmtree(tmp, ignore_errors=True)
    return work, peak


def package_mb(build):
    program = os.path.join(build, "bin", "kestro-blocks")
    stripped = os.path.join(tempfile.gettempdir(), "kb-budget-stripped")
    subprocess.check_call(["strip", "-o", stripped, program])
    size = os.path.getsize(stripped)
    os.remove(stripped)
    for root, _, files in os.walk(os.path.join(build, "bin", "StreamingAssets")):
        size += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return size / 1e6


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--data")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    program = os.path.abspath(os.path.join(args.build, "bin", "kestro-blocks"))
    data = args.data
    if not data:
        dirs = sorted(glob.glob(os.path.join(tempfile.gettempdir(), "kb-startup-bench-*")), key=os.path.getmtime)
        if not dirs:
            print("budgets: no returning-player data (run startup_bench first, or pass --data)")
            return 1
        data = dirs[-1]

    lib = window_figures.counter_library()
    display, xvfb = window_figures.start_xvfb()
    try:
        home = [window_figures.one_run(program, data, "home", 5.0, display, lib) for _ in range(args.runs)]
        game = [window_figures.one_run(program, data, "game", 5.0, display, lib) for _ in range(args.runs)]
    finally:
        xvfb.terminate()
        xvfb.wait()
    drag, headless_peak = headless_runs(program, data, args.runs)

    rows = []

    def row(what, figure, budget, ok):
        rows.append((what, figure, budget, "met" if ok else "MISSED"))

    f, m = spread([r["fps"] for r in game])
    row("game screen at rest: presented/s", f, "0", m is not None and m < 0.5)
    f, m = spread([r["cpu"] for r in game])
    row("game screen at rest: CPU % of one core", f, "< 3", m is not None and m < 3)
    f, m = spread([r["fps"] for r in home])
    row("home screen at rest: presented/s", f, "<= 20", m is not None and m <= 20)
    f, m = spread([r["cpu"] for r in home])
    row("home screen at rest: CPU % of one core", f, "< 15", m is not None and m < 15)
    f, m = spread(drag)
    row("drag frame work p95, headless (ms)", f, "< 0.2", m is not None and m < 0.2)
    f, m = spread([r["work"] for r in home])
    row("start-up work beyond designed waits, window (ms)", f, "< 250", m is not None and m < 250)
    f, m = spread([r["rss"] for r in home + game])
    row("peak resident memory, window (MB)", f, "< 80", m is not None and m < 80)
    f, m = spread(headless_peak)
    row("peak resident memory, headless (MB)", f, "< 60", m is not None and m < 60)
    size = package_mb(args.build)
    row("package: stripped binary + StreamingAssets (MB)", f"{size:.2f}", "< 7", size < 7)
    rows.append(("save writes per placement / save work", "see bench_player", "1 / < 0.4 ms", "other branch"))

    w = [max(len(r[i]) for r in rows + [("budget", "min / median / max", "target", "")]) for i in range(4)]
    print(f"\n{'budget':<{w[0]}}  {'min / median / max':<{w[1]}}  {'target':<{w[2]}}  result")
    for r in rows:
        print(f"{r[0]:<{w[0]}}  {r[1]:<{w[1]}}  {r[2]:<{w[2]}}  {r[3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
