#!/usr/bin/env bash
# Retakes the screenshots in docs/screenshots with the real game, headless, driven by --script.
# Usage: scripts/screenshots.sh [path/to/kestro-blocks]   (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bin/kestro-blocks}
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A returning player's save store, written as plain JSON (the store reads it and encrypts it on the next
# write). $1 folder, $2 mode switch unlocked (true/false), $3 language code, $4 "endgame" for a saved
# Normal game where one bar of two clears the bottom row and then nothing fits (a new record), or "demo"
# for the saved game of scripts/demo/normal-game.txt.
profile() {
    mkdir -p "$1"
    python3 - "$1" "$2" "$3" "${4:-}" <<'PY'
import json, sys
folder, unlocked, lang, game = sys.argv[1], sys.argv[2] == "true", sys.argv[3], sys.argv[4]
games = {}
if game == "endgame":
    def cell(filled):
        return {"life": 1 if filled else 0, "icon": "", "type": 0 if filled else 4}
    rows = [[cell((x + y) % 2 == 1) for x in range(10)] for y in range(9)]
    rows.append([cell(x >= 2) for x in range(10)])
    games = {"0": {"puzzlePanelLst": rows, "puzzlePrepareList": [1, 9, 10, -1], "score": 150}}
if game == "demo":
    board = ["###.#####.", "##..#####.", "#####.##..", ".########.", "..#######.",
             "######.##.", "####.#.##.", "#######.#.", "####...##.", "#########."]
    rows = [[{"life": 1 if c == "#" else 0, "icon": "", "type": 0 if c == "#" else 4} for c in r] for r in board]
    games = {"0": {"puzzlePanelLst": rows, "puzzlePrepareList": [11, 3, 10, 10], "score": 0}}
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "HasInitCheck": True, "EnableSelectMode": unlocked,
         "UserItemDic": {"1": 3.0, "2": 2.0, "3": 7.0}, "mGameData": {"gameType": 0, "gameDataDic": games}}
if game == "demo":
    prefs.update({"Level": 10, "UserItemDic": {"1": 2.0, "2": 1.0, "3": 4.0}})
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": lang}],
         "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
json.dump(store, open(folder + "/prefsData.txt", "w"), separators=(",", ":"))
PY
}

run() { # $1 data folder, $2 script text [, $3 "window": a real window under Xvfb when it is installed]
    printf '%s\n' "$2" > "$work/script.txt"
    if [[ "${3:-}" == window ]] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
            "$bin" --data-dir "$1" --script "$work/script.txt" > "$work/log.txt" 2>&1 ||
            { cat "$work/log.txt"; exit 1; }
    else
        "$bin" --headless --data-dir "$1" --script "$work/script.txt" > "$work/log.txt" 2>&1 ||
            { cat "$work/log.txt"; exit 1; }
    fi
}

# The shot shows what it claims: the last window of the run's first or last "windows" line is $1.
on_top() { # $1 window, $2 what went wrong [, $3 "first"]
    local line
    if [[ "${3:-}" == first ]]; then line=$(grep -m1 'script: windows:' "$work/log.txt" || true)
    else line=$(grep 'script: windows:' "$work/log.txt" | tail -1 || true); fi
    [[ "${line##* }" == "$1" ]] || { echo "screenshots: $2 (${line:-no windows line})"; exit 1; }
}

run "$work/fresh" "wait 1.4
shot $out/preload.png
quit"

profile "$work/locked" false en
run "$work/locked" "wait 4.5
shot $out/home-locked.png
tap 210 1644
wait 1.0
shot $out/settings-en.png
key back
wait 0.8
key back
wait 0.8
shot $out/dialog.png
quit"

profile "$work/unlocked" true en
run "$work/unlocked" "wait 4.5
shot $out/home-unlocked.png
quit"

profile "$work/zh" true zh_CN
run "$work/zh" "wait 4.5
tap 210 1644
wait 1.0
shot $out/settings-zh.png
key back
wait 0.8
key back
wait 0.8
shot $out/dialog-zh.png
quit"
# The game itself, in a real window: the tutorial's first step with the hand and a drag, then a saved
# game played to its end (drag preview with its line hint, the clear, the failure window with a record).
# The shipped ad settings show the banner, which lifts the slots to y 1450 and fits the board to 84.48
# units a cell from (117.6, 427.6); the bars are held a little off the cells they snap to.
run "$work/tutorial" "wait 4.5
drag 144 1450 523 1513 0.5 hold
wait 0.1
shot $out/game-tutorial.png
up 523 1513
quit" window

profile "$work/endgame" false en endgame
run "$work/endgame" "wait 5
tap 540 1230
wait 1.5
drag 144 1450 227 1510 0.5 hold
wait 0.2
shot $out/game-midgame.png
up 227 1510
wait 0.12
shot $out/game-line-clear.png
wait 1
shot $out/game-last-chance.png
tap 752 1729
wait 7
windows
shot $out/game-failed-record.png
quit" window
on_top GAME_FAILED "the saved game did not end with the drop"
# The leaderboard after a game with a new best, opened from the in-game settings, in a real window.
profile "$work/leaderboard" false en endgame
run "$work/leaderboard" "wait 5
tap 540 1230
wait 1.5
drag 144 1450 202 1530 0.5
wait 1
tap 752 1729
wait 7
windows
tap 540 1354
wait 1.5
tap 970 114
wait 1
tap 808 1200
wait 1
windows
shot $out/leaderboard-ingame.png
quit" window
on_top GAME_FAILED "the saved game did not end with the drop" first
on_top platform:Leaderboard "the leaderboard is not on top"
# A whole Normal game to game over: fast drag, rotate mode, magnet, a turned corner (the demo script).
profile "$work/demo" false en demo
printf '%s\n' "$(cat scripts/demo/normal-game.txt)" > "$work/demo.txt"
"$bin" --headless --data-dir "$work/demo" --seed 7 --script "$work/demo.txt" > "$work/log.txt" 2>&1 ||
    { cat "$work/log.txt"; exit 1; }
echo "screenshots written to $out"
