#!/usr/bin/env bash
# Kill soak: the real game runs headless with a script that plays (home, Play, shapes dragged onto the
# board), is killed with SIGKILL at a random moment and started again, RUNS times in a row on the same
# data folder. After every kill the save file must decode, nothing may have been set aside as
# unreadable, and what had been saved may not go back: launches counted, total experience, the
# life-time high score, star boxes opened. Prints its figures at the end; exits non-zero on a loss.
#
#   scripts/soak.sh [build dir (build/dev)]      RUNS=200 SEED=1 KILL_MIN_MS=800 KILL_MAX_MS=6000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
bin=$build/bin/kestro-blocks
runs=${RUNS:-200}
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

# The saved figures of the store in the data folder, "launches exp high boxes", or "BAD why".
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
print(prefs.get("appOpenCnt", 0), int((prefs.get("UserItemDic") or {}).get("4", 0)),
      high.get("score", 0), prefs.get("StarBoxOpenCnt", 0))
PY
}

# A script that plays: Play on the home screen, then shapes from the three slots onto board cells
# (Play at 540 1230; a cell's centre is 108 + 96 x, 476 + 96 y; a held shape sits about 300 above the finger).
play_script() {
    echo "wait 4.5"
    echo "tap 540 1230"
    echo "wait 1.5"
    local slots=(144 400 656) i
    for ((i = 0; i < 60; i++)); do
        local from=${slots[RANDOM % 3]} x=$((RANDOM % 10)) y=$((RANDOM % 10))
        echo "drag $from 1570 $((108 + 96 * x)) $((776 + 96 * y)) 0.3"
        echo "wait 0.25"
    done
    echo "quit"
}

prev=$(figures)
[[ $prev != BAD* ]] || { echo "soak: the seed store does not read: $prev" >&2; exit 1; }
read -r launches0 _ _ _ <<<"$prev"
killed=0 ended=0 losses=0 reopened=0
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
    read -r l0 e0 h0 b0 <<<"$prev"
    read -r l1 e1 h1 b1 <<<"$now"
    if ((l1 < l0 || e1 < e0 || h1 < h0 || b1 < b0)); then
        echo "soak: after run $run the saved figures went back: $prev -> $now" >&2
        losses=$((losses + 1))
    fi
    ((l1 > l0)) && reopened=$((reopened + 1))
    prev=$now
done
elapsed=$(($(date +%s) - start))
corrupt=$(find "$data" -maxdepth 1 -name 'prefsData.txt.corrupt-*' | wc -l)
read -r l1 e1 h1 b1 <<<"$prev"
echo "soak: $((run > runs ? runs : run)) runs in ${elapsed} s: $killed killed (SIGKILL after $kill_min-$kill_max ms," \
    "mean $((kill_total / (run > runs ? runs : run))) ms), $ended ended by themselves"
echo "soak: launches saved $launches0 -> $l1 ($reopened runs counted a launch), total experience $e1," \
    "life high score $h1, star boxes opened $b1"
echo "soak: set-aside unreadable files $corrupt, losses $losses"
((losses == 0 && corrupt == 0))
