#!/usr/bin/env python3
"""The performance table of the game, every row beside its target, from one run (min / median / max of
--runs runs where a row is timed). `make bench` runs this last; it exits non-zero when a scripted bench
did not do what it claims (the screen it measures not on top, no shape lifted, no placement made).

Window rows run the real program under Xvfb with a script (bench/window/window_figures.py's counter of
presents, /proc for CPU, memory and the main thread's wake-ups); headless rows read the program's own
--stats; store rows read bench_services (Google Benchmark JSON); the package row strips the binary and
counts the libraries it links directly; puzzlegen is timed as it runs.

Usage: budgets.py [--build build/release] [--runs 3] [--rest 4]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(HERE, "window"))
import window_figures  # noqa: E402

WORK = re.compile(r"frame work ms p50 ([0-9.]+) p95 ([0-9.]+) p99 ([0-9.]+)")
PEAK = re.compile(r"peak resident memory ([0-9.]+) MB")
STARTUP = re.compile(r"start-up: first frame of the .* work ([0-9.]+) ms")
WINDOWS = re.compile(r"script: windows: (.*)")

# Design coordinates (1080 x 1920) with the banner shown, read off the real layout: the tray's slots sit
# at y 1450 (their panels span 1330-1570); a shape is carried above the finger, so a drop that puts slot
# 0's bar of the "endgame" profile on the bottom row's free cells releases at (200, 1540).
PLAY = (540, 1240)
SLOT = [(144, 1450), (400, 1450), (656, 1450)]
HOME_LEADERBOARD = (868, 1644)
HOME_SETTINGS = (210, 1644)


# --- profiles ---------------------------------------------------------------------------------------
def write_profile(folder, game=None, best=None):
    """A returning player's save store as plain JSON (the store encrypts it on its next write)."""
    os.makedirs(folder, exist_ok=True)

    def cell(filled):
        return {"life": 1 if filled else 0, "icon": "", "type": 0 if filled else 4}

    prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "HasInitCheck": True, "EnableSelectMode": False,
             "UserItemDic": {"1": 3.0, "2": 2.0, "3": 7.0}}
    if game == "endgame":  # one bar of two clears the bottom row, then nothing fits; star box full
        rows = [[cell((x + y) % 2 == 1) for x in range(10)] for y in range(9)]
        rows.append([cell(x >= 2) for x in range(10)])
        prefs["mGameData"] = {"gameType": 0, "gameDataDic": {
            "0": {"puzzlePanelLst": rows, "puzzlePrepareList": [1, 9, 10, -1], "score": 150}}}
    if best:
        prefs["mScoreData"] = {"ScoreDic": {"4": {"score": best, "scoreTime": "2026-12-01T10:00:00"}}}
    store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                            {"Key": "user_KEY_USER_LANG", "Value": "en"}],
             "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
    with open(os.path.join(folder, "prefsData.txt"), "w") as f:
        json.dump(store, f, separators=(",", ":"))


# --- pictures (shots are 8-bit RGB/RGBA PNGs) -------------------------------------------------------
def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ctype]
    raw, stride = zlib.decompress(idat), w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ft, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def region_differs(shot_a, shot_b, centre, half=60):
    """Whether the pixels around a design point differ between two 540 x 960 shots."""
    (w, h, bpp, ra), (_, _, _, rb) = read_png(shot_a), read_png(shot_b)
    cx, cy, hh = centre[0] * w // 1080, centre[1] * w // 1080, half * w // 1080
    changed = 0
    for y in range(max(0, cy - hh), min(h, cy + hh)):
        for x in range(max(0, cx - hh), min(w, cx + hh)):
            if any(abs(ra[y][x * bpp + k] - rb[y][x * bpp + k]) > 24 for k in range(3)):
                changed += 1
    return changed > (hh * hh) // 8


# --- the program in a window ------------------------------------------------------------------------
def main_thread_wakeups(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


CLOCK = ["--clock", "1773144000000"]  # the puzzle offers' day (scripts/demo/puzzle-profile.py)

# From the saved game's drop past 2000 points to the daily challenges' list: the first level solved by
# its answer (the level screen's tray is at y 1570), the reward taken, "Continue" (scripts/demo/puzzle.script).
PUZZLE_LIST = ["wait 5", f"tap {PLAY[0]} {PLAY[1] - 10}", "wait 1.5", "drag 144 1450 200 1540 0.5", "wait 3",
               "tap 740 1265", "wait 4", "tap 108 116", "wait 1", "tap 340 1265", "wait 0.5",
               "drag 144 1570 492 826 0.5", "wait 0.6", "drag 400 1570 396 874 0.5", "wait 0.6",
               "drag 656 1570 204 1162 0.5", "wait 5.5", "tap 200 1208", "wait 1.5", "tap 540 1575", "wait 2.5"]


def puzzle_profile(folder, *extra):
    subprocess.check_call([sys.executable, os.path.join(ROOT, "scripts", "demo", "puzzle-profile.py"), folder,
                           *extra])


def window_run(program, profile, lines, rest, display, lib, stats=False, extra=()):
    """Runs `lines` (script commands; a line "REST" marks where the rest window starts), then rests.
    Returns the figures over the rest, the program's output and the folder (shots), to be removed."""
    tmp = tempfile.mkdtemp(prefix="kb-bench-")
    data = os.path.join(tmp, "data")
    profile(data)
    settle, script = 0.0, []
    for ln in lines:
        if ln == "REST":
            break
        if ln.startswith("wait "):
            settle += float(ln.split()[1])
        if ln.startswith("drag "):
            settle += float(ln.split()[5])
    for ln in lines:
        script.append(ln.replace("{tmp}", tmp) if ln != "REST" else f"wait {rest + 1.5}")
    script += ["windows", "quit"]
    with open(os.path.join(tmp, "run.txt"), "w") as f:
        f.write("\n".join(script) + "\n")
    counter = os.path.join(tmp, "presents")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", LD_PRELOAD=lib, KB_PRESENT_COUNTER=counter,
               SDL_AUDIODRIVER="dummy")
    args = [program, "--window", "540x960", "--data-dir", data, "--script", os.path.join(tmp, "run.txt")]
    if stats:
        args.append("--stats")
    args += list(extra)
    start = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    out = []
    t = threading.Thread(target=lambda: out.extend(proc.stdout), daemon=True)
    t.start()
    time.sleep(max(0.0, start + settle + 0.5 - time.monotonic()))
    c0, p0, w0, t0 = (window_figures.cpu_seconds(proc.pid), window_figures.read_counter(counter),
                      main_thread_wakeups(proc.pid), time.monotonic())
    time.sleep(rest)
    c1, p1, w1, t1 = (window_figures.cpu_seconds(proc.pid), window_figures.read_counter(counter),
                      main_thread_wakeups(proc.pid), time.monotonic())
    rss = window_figures.peak_rss_mb(proc.pid)
    proc.wait(timeout=120)
    t.join(timeout=5)
    log = "".join(out)
    span = t1 - t0
    m = STARTUP.search(log)
    return {"fps": (p1 - p0) / span, "cpu": 100.0 * (c1 - c0) / span, "wake": (w1 - w0) / span, "rss": rss,
            "work": float(m.group(1)) if m else None, "log": log, "dir": tmp}


def windows_lists(log):
    return WINDOWS.findall(log)


# --- the scenes -------------------------------------------------------------------------------------
def scenes():
    """name -> (profile, script lines, check(result) -> None or what went wrong[, program arguments])."""
    def on_top(*names):
        def check(r):
            lists = windows_lists(r["log"])
            last = lists[-1].split() if lists else []
            if not last or last[-1] not in names:
                return f"the screen measured is not on top (windows: {' '.join(last) or 'none logged'})"
            return None
        return check

    endgame = lambda d: write_profile(d, "endgame")  # noqa: E731
    endgame_best = lambda d: write_profile(d, "endgame", best=99999)  # noqa: E731
    returning = lambda d: write_profile(d)  # noqa: E731
    drop = f"drag {SLOT[0][0]} {SLOT[0][1]} 200 1540 0.5"
    return {
        "home": (returning, ["wait 5", "REST"], on_top("HOME")),
        "game": (returning, ["wait 5", f"tap {PLAY[0]} {PLAY[1]}", "wait 2.5", "REST"], on_top("GAME")),
        "game-starbox": (endgame, ["wait 5", f"tap {PLAY[0]} {PLAY[1]}", "wait 2.5", "REST"], on_top("GAME")),
        "gameover-record": (endgame, ["wait 5", f"tap {PLAY[0]} {PLAY[1]}", "wait 1.5", drop, "wait 7", "REST"],
                            on_top("GAME_FAILED")),
        "gameover-norecord": (endgame_best, ["wait 5", f"tap {PLAY[0]} {PLAY[1]}", "wait 1.5", drop, "wait 7",
                                             "REST"], on_top("GAME_FAILED")),
        "leaderboard": (returning, ["wait 5", f"tap {HOME_LEADERBOARD[0]} {HOME_LEADERBOARD[1]}", "wait 1.5",
                                    "REST"], on_top("platform:Leaderboard")),
        "settings": (returning, ["wait 5", f"tap {HOME_SETTINGS[0]} {HOME_SETTINGS[1]}", "wait 1.5", "REST"],
                     on_top("SETTING")),
        "puzzle-level": (lambda d: puzzle_profile(d, "hint"), ["wait 6.5", "REST"], on_top("PuzzleGame"), CLOCK),
        "puzzle-list": (puzzle_profile, PUZZLE_LIST + ["REST"], on_top("PuzzlePromote"), CLOCK),
    }


def drag_scene():
    """A drag in a window with --stats: slot 1's shape lifted over the empty board of a new game and
    dropped; the shots prove the lift and the placement."""
    lines = ["wait 5", f"tap {PLAY[0]} {PLAY[1]}", "wait 2.5", "shot {tmp}/before.png", "stats",
             f"drag {SLOT[1][0]} {SLOT[1][1]} 540 900 1.5 hold", "shot {tmp}/held.png", "up 540 900", "wait 0.5",
             "shot {tmp}/after.png", "REST"]

    def check(r):
        d = r["dir"]
        shots = [os.path.join(d, n) for n in ("before.png", "held.png", "after.png")]
        if not all(os.path.exists(s) for s in shots):
            return "the shots were not taken"
        if not region_differs(shots[0], shots[1], SLOT[1]):
            return "no shape lifted from the tray"
        if not region_differs(shots[0], shots[2], SLOT[1]) or not region_differs(shots[0], shots[2], (540, 620),
                                                                                   200):
            return "no placement made (the slot and the board are as before)"
        return None
    return (lambda d: write_profile(d)), lines, check


# --- figures ----------------------------------------------------------------------------------------
def spread(vals, fmt="{:.3g}"):
    vals = [v for v in vals if v is not None]
    if not vals:
        return "n/a", None
    if len(vals) == 1:
        return fmt.format(vals[0]), vals[0]
    return " / ".join(fmt.format(v) for v in (min(vals), statistics.median(vals), max(vals))), statistics.median(vals)


def package(build):
    program = os.path.join(build, "bin", "kestro-blocks")
    stripped = os.path.join(tempfile.gettempdir(), f"kb-bench-stripped-{os.getpid()}")
    subprocess.check_call(["strip", "-o", stripped, program])
    binary = os.path.getsize(stripped)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]",
                        subprocess.run(["readelf", "-d", stripped], capture_output=True, text=True).stdout)
    os.remove(stripped)
    paths = {}
    for line in subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout.splitlines():
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)", line)
        if m and "x86-64" in m.group(2) and m.group(1) not in paths:
            paths[m.group(1)] = m.group(3)
    system = ("libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux")
    libs = {n: os.path.getsize(os.path.realpath(paths[n])) for n in needed
            if n in paths and not n.startswith(system)}
    assets = 0
    for root, _, files in os.walk(os.path.join(build, "bin", "StreamingAssets")):
        assets += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return binary / 1e6, assets / 1e6, libs


def google_bench(build, name, flt):
    exe = os.path.join(build, "bench", name)
    out = subprocess.run([exe, f"--benchmark_filter={flt}", "--benchmark_format=json",
                          "--benchmark_repetitions=3"], capture_output=True, text=True, timeout=600).stdout
    res = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
            res.setdefault(b["run_name"], []).append(b["real_time"] * unit)
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--rest", type=float, default=4.0)
    ap.add_argument("--jobs", type=int, default=4, help="window runs at once")
    args = ap.parse_args()
    program = os.path.abspath(os.path.join(args.build, "bin", "kestro-blocks"))
    failures, rows = [], []

    def row(what, figure, target, ok, note=""):
        rows.append((what, figure, target, ("met" if ok else "MISSED") if ok is not None else note or "-"))

    lib = window_figures.counter_library()
    display, xvfb = window_figures.start_xvfb()
    results = {}
    try:
        jobs = []
        all_scenes = dict(scenes())
        all_scenes["drag"] = drag_scene()
        for name, scene in all_scenes.items():
            for _ in range(args.runs):
                jobs.append((name, *scene[:3], scene[3] if len(scene) > 3 else ()))

        def one(job):
            name, profile, lines, check, extra = job
            r = window_run(program, profile, lines, args.rest, display, lib, stats=(name == "drag"), extra=extra)
            problem = check(r)
            shutil.rmtree(r["dir"], ignore_errors=True)
            return name, r, problem

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for name, r, problem in pool.map(one, jobs):
                if problem:
                    failures.append(f"{name}: {problem}")
                    r = dict(r, failed=True)
                results.setdefault(name, []).append(r)
    finally:
        xvfb.terminate()
        xvfb.wait()

    def scene_row(label, name, target_fps, target_cpu):
        rs = [r for r in results.get(name, []) if not r.get("failed")]
        if not rs:
            row(label, "no run did what its script claims", f"{target_fps} fps, < {target_cpu} %", False)
            return
        f, mf = spread([r["fps"] for r in rs])
        c, mc = spread([r["cpu"] for r in rs])
        limit = 0.5 if target_fps == "0" else float(target_fps.strip("≤ "))
        row(label, f"{f} fps, {c} %", f"{target_fps} fps, < {target_cpu} %", mf <= limit and mc < target_cpu)

    scene_row("game screen at rest with a full star box", "game-starbox", "≤ 10", 3)
    scene_row("game-over window, new record", "gameover-record", "≤ 20", 10)
    scene_row("game-over window, no record", "gameover-norecord", "≤ 20", 10)
    scene_row("puzzle level at rest", "puzzle-level", "0", 3)
    scene_row("leaderboard at rest", "leaderboard", "0", 3)
    scene_row("settings at rest", "settings", "0", 3)
    scene_row("puzzle list (daily challenges) at rest", "puzzle-list", "0", 3)
    game = [r for r in results.get("game", []) if not r.get("failed")]
    f, m = spread([r["wake"] for r in game])
    row("wake-ups at rest (game screen, main thread, per s)", f, "≤ 1", m is not None and m <= 1)
    home = [r for r in results.get("home", []) if not r.get("failed")]
    f, m = spread([r["work"] for r in home])
    row("returning player, start to home (work beyond the designed waits, ms; the program's own line)", f,
        "< 150", m is not None and m < 150)
    drag = [r for r in results.get("drag", []) if not r.get("failed")]
    p95 = [float(WORK.search(r["log"]).group(2)) if WORK.search(r["log"]) else None for r in drag]
    f, m = spread(p95)
    row("drag frame work p95, window (ms)", f, "< 0.2", m is not None and m < 0.2)

    # Headless peak memory: the game with a drag (the shortened session), and the puzzle level.
    def headless_peak(profile, script, extra=()):
        peaks = []
        for _ in range(args.runs):
            tmp = tempfile.mkdtemp(prefix="kb-bench-")
            profile(os.path.join(tmp, "d"))
            with open(os.path.join(tmp, "s.txt"), "w") as fh:
                fh.write(script)
            out = subprocess.run([program, "--headless", "--data-dir", os.path.join(tmp, "d"), "--script",
                                  os.path.join(tmp, "s.txt"), "--stats", *extra], capture_output=True, text=True,
                                 timeout=600).stdout
            p = PEAK.search(out)
            peaks.append(float(p.group(1)) if p else None)
            shutil.rmtree(tmp, ignore_errors=True)
        return peaks

    session = "wait 5\ntap 540 1240\nwait 2\n" + "".join(
        f"drag {SLOT[i % 3][0]} {SLOT[i % 3][1]} {300 + 120 * (i % 4)} {700 + 90 * (i % 5)} 0.6\nwait 0.4\n"
        for i in range(60)) + "quit\n"
    f, m = spread(headless_peak(lambda d: write_profile(d), session))
    row("peak memory headless, session (shortened: 60 drags, about 1 min) (MB)", f, "< 55, flat",
        m is not None and m < 55)
    f, m = spread(headless_peak(puzzle_profile, "\n".join(PUZZLE_LIST + ["wait 2", "quit"]) + "\n", CLOCK))
    row("peak memory headless, puzzle list (after a level solved) (MB)", f, "< 55", m is not None and m < 55)
    f, m = spread([r["rss"] for n in ("home", "game", "game-starbox", "leaderboard", "settings")
                   for r in results.get(n, [])])
    row("peak memory window, software renderer (MB)", f, "< 65", m is not None and m < 65)

    lb = google_bench(args.build, "bench_services", "Report|Writer|OpenFrame|Bound")
    f, m = spread(lb.get("BM_ReportNewBest_MainThread", []), "{:.4f}")
    w, _ = spread(lb.get("BM_WriteOnTheWriterThread", []), "{:.3f}")
    row("leaderboard write at a new best: main-thread ms (writer's commit ms, once per game)", f"{f} ({w})",
        "off the frame", m is not None and m < 0.05)
    f, m = spread(lb.get("BM_AnalyticsEventAtTheBound/min_time:1.000", []), "{:.3f}")
    row("analytics event at the 10,000 bound (ms)", f, "< 0.05", m is not None and m < 0.05)
    opens = [v for k, v in lb.items() if k.startswith("BM_LeaderboardOpenFrame")]
    f, m = spread([max(x) for x in zip(*opens)] if opens else [], "{:.3f}")
    row("leaderboard open frame at 100k rows (ms, worse of two layouts)", f, "< 8", m is not None and m < 8)

    binary, assets, libs = package(args.build)
    total = binary + assets + sum(libs.values()) / 1e6
    top = ", ".join(f"{re.sub(r'[.]so.*', '', n)} {s / 1e6:.2f}" for n, s in sorted(libs.items(), key=lambda x: -x[1]))
    row(f"package: stripped binary + assets + the {len(libs)} libraries it links directly (MB)",
        f"{binary:.2f} + {assets:.2f} + {sum(libs.values()) / 1e6:.2f} = {total:.2f}", "< 16", total < 16)

    times = []
    for _ in range(args.runs):
        t0 = time.monotonic()
        r = subprocess.run([os.path.join(args.build, "bin", "puzzlegen"), "--tables",
                            os.path.join(ROOT, "assets", "config"), "--check"], capture_output=True, text=True)
        times.append(time.monotonic() - t0)
        if r.returncode != 0 or r.stdout.count(" ok") < 120:
            failures.append("puzzlegen --check: not every level checked ok")
    f, m = spread(times)
    row("puzzlegen --check of 120 levels (s)", f, "< 0.6", m < 0.6)

    head = ("what", f"min / median / max of {args.runs}", "target", "")
    w = [max(len(r[i]) for r in rows + [head]) for i in range(3)]
    print(f"\n{head[0]:<{w[0]}}  {head[1]:<{w[1]}}  {head[2]:<{w[2]}}  result")
    for r in rows:
        print(f"{r[0]:<{w[0]}}  {r[1]:<{w[1]}}  {r[2]:<{w[2]}}  {r[3]}")
    print(f"\nlibraries linked directly (NEEDED of the stripped binary, less libc, libm, libstdc++, libgcc, "
          f"the loader), MB: {top}")
    if failures:
        print("\nbenches that did not do what they claim:")
        for f in failures:
            print("  " + f)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
