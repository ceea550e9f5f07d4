#!/usr/bin/env bash
# Writes the save store of a returning player who finished the tutorial (3 rotates, 2 magnets unless given, 7 stars)
# into a data folder, as plain JSON (the game reads it and encrypts it on its next write). With "endgame", the
# player also has a saved Normal game at 150 points where one bar of two (slot 0) clears the bottom row and
# then nothing fits: a new record (scripts/demo/leaderboard.script).
# Usage: scripts/demo/returning-player.sh DATA_DIR [MAGNETS] [endgame]   (default 2 magnets)
set -euo pipefail
folder="${1:?usage: $0 DATA_DIR [MAGNETS] [endgame]}"
mkdir -p "$folder"
python3 - "$folder" "${2:-2}" "${3:-}" <<'PY'
import json, sys
folder = sys.argv[1]
MAGNETS = float(sys.argv[2])
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "HasInitCheck": True,
         "UserItemDic": {"1": 3.0, "2": MAGNETS, "3": 7.0},
         "mUserData": {"isNewUser": False, "userToken": "demo-player", "registTime": 1700000000000}}
if sys.argv[3] == "endgame":
    def cell(filled):
        return {"life": 1 if filled else 0, "icon": "", "type": 0 if filled else 4}
    rows = [[cell((x + y) % 2 == 1) for x in range(10)] for y in range(9)]
    rows.append([cell(x >= 2) for x in range(10)])
    prefs["EnableSelectMode"] = False
    prefs["mGameData"] = {"gameType": 0, "gameDataDic": {
        "0": {"puzzlePanelLst": rows, "puzzlePrepareList": [1, 9, 10, -1], "score": 150}}}
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": "en"}],
         "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
json.dump(store, open(folder + "/prefsData.txt", "w"), separators=(",", ":"))
PY
