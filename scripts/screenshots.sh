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
# write). $1 folder, $2 mode switch unlocked (true/false), $3 language code.
profile() {
    mkdir -p "$1"
    python3 - "$1" "$2" "$3" <<'PY'
import json, sys
folder, unlocked, lang = sys.argv[1], sys.argv[2] == "true", sys.argv[3]
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "EnableSelectMode": unlocked,
         "UserItemDic": {"1": 3.0, "2": 2.0, "3": 7.0}, "mGameData": {"gameType": 0, "gameDataDic": {}}}
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": lang}],
         "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
json.dump(store, open(folder + "/prefsData.txt", "w"), separators=(",", ":"))
PY
}

run() { # $1 data folder, $2 script text
    printf '%s\n' "$2" > "$work/script.txt"
    "$bin" --headless --data-dir "$1" --script "$work/script.txt" > "$work/log.txt" 2>&1 ||
        { cat "$work/log.txt"; exit 1; }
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
shot $out/dialog-zh.png
quit"
echo "screenshots written to $out"
