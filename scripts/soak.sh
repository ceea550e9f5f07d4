#!/usr/bin/env bash
# Kill soak: the real game runs headless with a script that plays (home, Play, shapes dragged onto the
# board), is killed with SIGKILL at a random moment and started again, RUNS times in a row on the same
# data folder. After every kill the save file must decode, nothing may have been set aside as
# unreadable, and what had been saved may not go back: launches counted, total experience, the
# life-time high score, star boxes opened. Prints its figures at the end; exits non-zero on a loss, and
# when no run placed a shape (the saved game's score never moved: the script no longer plays).
# The shipped ad settings apply (banner shown).
#
#   scripts/soak.sh [build dir (build/dev)] [runs (200)]   RUNS=200 SEED=1 KILL_MIN_MS=800 KILL_MAX_MS=6000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
bin=$build/bin/kestro-blocks
runs=${2:-${RUNS:-200}}
kill_min=${KILL_MIN_MS:-800}
kill_max=${KILL_MAX_MS:-6000}
RANDOM=${SEED:-1}
[[ -x $bin ]] || { echo "soak: no game at $bin (build it first)" >&2; exit 2; }
key=$(sed -n 's/^KB_AES_KEY:STRING=//p' "$build/CMakeCache.txt")
iv=$(sed -n 's/^KB_AES_IV:STRING=//p' "$build/CMakeCache.txt")
keyhex=$(printf '%s' "$key" | md5sum | cut -d' ' -f1)
ivhex=$(printf '%s' "$iv" | od -An -tx1 | tr -d ' \n')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/data
mkdir -p "$data"

# A returning player who finished the tutorial: every run lands on the home screen and starts a game.
python3 - "$data" <<'PY'
import json, sys
prefs = {"appOpenCnt": 1, "HasFinishGuide": True, "UserItemDic": {"1": 3.0, "2": 2.0, "3": 2.0},
         "mUserData": {"isNewUser": False, "userToken": "soak"}}
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs)}],
         "IntData": [{"Key": "user_StartingItemsGranted", "Value": 1}]}
json.dump(store, open(sys.argv[1] + "/prefsData.txt", "w"))
PY

# The saved figures of the store in the data folder, "launches exp high boxes game", or "BAD why" (game:
# the saved Normal game's score).
figures() {
    python3 - "$data/prefsData.txt" "$keyhex" "$ivhex" <<'PY'
import json, subprocess, sys
path, key, iv = sys.argv[1:4]
text = open(path, "rb").read()
if not text.startswith(b"{"):
    r = subprocess.run(["openssl", "enc", "-d", "-aes-128-cbc", "-K", key, "-iv", iv, "-base64", "-A"],
                       input=text, capture_output=True)
    if r.returncode != 0:
        print("BAD the save file does not decrypt"); sys.exit()
    text = r.stdout
try:
    store = json.loads(text)
    prefs = json.loads(next(e["Value"] for e in store["StringData"] if e["Key"] == "user_GamePrefs"))
except Exception as e:
    print("BAD the save file does not read:", type(e).__name__); sys.exit()
high = ((prefs.get("mScoreData") or {}).get("ScoreDic") or {}).get("4") or {}
game = (((prefs.get("mGameData") or {}).get("gameDataDic") or {}).get("0") or {}).get("score", 0)
print(prefs.get("appOpenCnt", 0), int((prefs.get("UserItemDic") or {}).get("4", 0)),
      high.get("score", 0), prefs.get("StarBoxOpenCnt", 0), game)
PY
}

# A script that plays: Play on the home screen, then shapes from the three slots onto board cells. With the
# banner the slots sit at y 1450 and a cell's centre is at 159.84 + 84.48 x, 469.84 + 84.48 y (Play at
# 540 1230; a held shape sits 300 above the finger).
play_script() {
    echo "wait 4.5"
    echo "tap 540 1230"
    echo "wait 1.5"
    local slots=(144 400 656) i
    for ((i = 0; i < 60; i++)); do
        local from=${slots[RANDOM % 3]} x=$((RANDOM % 10)) y=$((RANDOM % 10))
        echo "drag $from 1450 $(((15984 + 8448 * x) / 100)) $(((76984 + 8448 * y) / 100)) 0.3"
        echo "wait 0.25"
    done
    echo "quit"
}

prev=$(figures)
[[ $prev != BAD* ]] || { echo "soak: the seed store does not read: $prev" >&2; exit 1; }
read -r launches0 _ _ _ <<<"$prev"
killed=0 ended=0 losses=0 reopened=0 placed=0
kill_total=0
start=$(date +%s)
for ((run = 1; run <= runs; run++)); do
    play_script > "$work/play.txt"
    delay=$((kill_min + (RANDOM * 32768 + RANDOM) % (kill_max - kill_min + 1)))
    kill_total=$((kill_total + delay))
    "$bin" --headless --data-dir "$data" --script "$work/play.txt" > "$work/run.log" 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    if kill -KILL "$pid" 2>/dev/null; then killed=$((killed + 1)); else ended=$((ended + 1)); fi
    wait "$pid" 2>/dev/null || true
    if grep -q "SAVE FILE IN WRONG FORMAT\|cannot be read and is left out" "$work/run.log"; then
        echo "soak: run $run found a damaged save" >&2
        losses=$((losses + 1))
    fi
    now=$(figures)
    if [[ $now == BAD* ]]; then
        echo "soak: after run $run: $now" >&2
        losses=$((losses + 1))
        break
    fi
    read -r l0 e0 h0 b0 g0 <<<"$prev"
    read -r l1 e1 h1 b1 g1 <<<"$now"
    if ((l1 < l0 || e1 < e0 || h1 < h0 || b1 < b0)); then
        echo "soak: after run $run the saved figures went back: $prev -> $now" >&2
        losses=$((losses + 1))
    fi
    ((l1 > l0)) && reopened=$((reopened + 1))
    ((g1 != g0)) && placed=$((placed + 1))
    prev=$now
done
elapsed=$(($(date +%s) - start))
corrupt=$(find "$data" -maxdepth 1 -name 'prefsData.txt.corrupt-*' | wc -l)
read -r l1 e1 h1 b1 _ <<<"$prev"
echo "soak: $((run > runs ? runs : run)) runs in ${elapsed} s: $killed killed (SIGKILL after $kill_min-$kill_max ms," \
    "mean $((kill_total / (run > runs ? runs : run))) ms), $ended ended by themselves"
echo "soak: launches saved $launches0 -> $l1 ($reopened runs counted a launch), total experience $e1," \
    "life high score $h1, star boxes opened $b1"
echo "soak: runs whose placements moved the saved score $placed"
echo "soak: set-aside unreadable files $corrupt, losses $losses"
((placed > 0)) || echo "soak: no run placed a shape" >&2
((losses == 0 && corrupt == 0 && placed > 0))
