#!/usr/bin/env python3
"""Figures of the game in a real window (X server under Xvfb), measured from outside the program so
any build compares with any other:

  frames presented per second at rest   SDL_RenderPresent calls counted by present_counter.so (LD_PRELOAD)
  CPU % of one core at rest             utime + stime from /proc/PID/stat over the rest window
  peak resident memory                  VmHWM from /proc/PID/status at the end of the rest window
  start-up work beyond designed waits   the program's own "start-up: first frame ... work K ms" line

Usage: window_figures.py PROGRAM DATA_TEMPLATE [--screen home|game] [--runs 5] [--rest 6] [--renderer auto|gpu|software]
DATA_TEMPLATE is a data folder of a returning player (tutorial finished, bundles copied); each run
works on a fresh copy. Prints one line per run and min / median / max of each figure.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = re.compile(r"first frame of the .* work ([0-9.]+) ms")
WINDOWS = re.compile(r"script: windows: (.*)")
ON_TOP = {"home": "HOME", "game": "GAME"}
# Design coordinates of the home screen's Play button (no mode switch yet).
PLAY = (540, 1240)
SETTLE_HOME = 5.0  # seconds from launch until the home screen is surely up and settled
SETTLE_GAME = 2.5  # seconds after the tap until the game screen has finished opening


def counter_library():
    out = os.path.join(tempfile.gettempdir(), "kb_present_counter.so")
    src = os.path.join(HERE, "present_counter.c")
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(src):
        subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", out, src, "-ldl"])
    return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def read_counter(path):
    try:
        with open(path, "rb") as f:
            return int.from_bytes(f.read(8).ljust(8, b"\0"), "little")
    except OSError:
        return 0


def one_run(program, template, screen, rest, display, lib, extra=()):
    tmp = tempfile.mkdtemp(prefix="kb-window-")
    data = os.path.join(tmp, "data")
    shutil.copytree(template, data)
    settle = SETTLE_HOME + (SETTLE_GAME if screen == "game" else 0)
    script = os.path.join(tmp, "run.txt")
    with open(script, "w") as f:
        f.write(f"wait {SETTLE_HOME}\n")
        if screen == "game":
            f.write(f"tap {PLAY[0]} {PLAY[1]}\nwait {SETTLE_GAME}\n")
        f.write(f"wait {rest + 1.0}\nwindows\nquit\n")
    counter = os.path.join(tmp, "presents")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", LD_PRELOAD=lib, KB_PRESENT_COUNTER=counter,
               SDL_AUDIODRIVER="dummy")
    start = time.monotonic()
    proc = subprocess.Popen([program, "--window", "540x960", "--data-dir", data, "--script", script, *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    work, shown = [None], [""]

    def reader():
        for line in proc.stdout:
            m = WORK.search(line)
            if m:
                work[0] = float(m.group(1))
            w = WINDOWS.search(line)
            if w:
                shown[0] = w.group(1).strip()

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    time.sleep(max(0.0, start + settle + 0.3 - time.monotonic()))
    c0, p0, t0 = cpu_seconds(proc.pid), read_counter(counter), time.monotonic()
    time.sleep(rest)
    c1, p1, t1 = cpu_seconds(proc.pid), read_counter(counter), time.monotonic()
    rss = peak_rss_mb(proc.pid)
    proc.wait(timeout=60)
    t.join(timeout=5)
    shutil.rmtree(tmp, ignore_errors=True)
    span = t1 - t0
    # The figures are of the screen named only if it was the one on top when the rest ended.
    top = shown[0].split()[-1] if shown[0] else "none"
    if top != ON_TOP[screen]:
        raise RuntimeError(f"window run: {ON_TOP[screen]} was not on top at the end of the rest ({shown[0] or 'none'})")
    return {"fps": (p1 - p0) / span, "cpu": 100.0 * (c1 - c0) / span, "rss": rss, "work": work[0]}


def start_xvfb():
    n = 100 + os.getpid() % 400
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    display = f":{n}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return display, xvfb


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("data")
    ap.add_argument("--screen", choices=["home", "game"], default="home")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--rest", type=float, default=6.0)
    ap.add_argument("--renderer", choices=["auto", "gpu", "software"],
                    help="passed to the program as --renderer (a build without the option: leave it out)")
    args = ap.parse_args()
    lib = counter_library()
    display, xvfb = start_xvfb()
    try:
        runs = []
        for i in range(args.runs):
            r = one_run(os.path.abspath(args.program), args.data, args.screen, args.rest, display, lib,
                        ("--renderer", args.renderer) if args.renderer else ())
            runs.append(r)
            print(f"run {i + 1}: {r['fps']:.1f} presented/s, CPU {r['cpu']:.1f} %, peak {r['rss']:.0f} MB, "
                  f"start-up work {r['work']} ms", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    def summary(key, unit):
        vals = [r[key] for r in runs if r[key] is not None]
        if not vals:
            return f"{key}: none"
        return (f"{key}: min {min(vals):.1f} / median {statistics.median(vals):.1f} / max {max(vals):.1f} {unit}")

    print(f"screen {args.screen} at rest over {args.rest} s, {args.runs} runs:")
    for key, unit in (("fps", "presented/s"), ("cpu", "% of one core"), ("rss", "MB peak"), ("work", "ms")):
        print("  " + summary(key, unit))


if __name__ == "__main__":
    sys.exit(main())
