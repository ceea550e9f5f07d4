#!/usr/bin/env python3
# Profiles for the puzzle demo scripts, written as plain JSON (the store encrypts it on its next write).
#   puzzle-profile.py DIR            a player at 1990 points whose next drop passes 2000 (puzzle.script)
#   puzzle-profile.py DIR hint       the mode open, a target level in challenge with its hint paid for
#                                    (puzzle-hint.script)
import json, sys, os
d = sys.argv[1]
os.makedirs(d, exist_ok=True)
rows = []
for y in range(10):
    row = []
    for x in range(10):
        filled = ((x + y) % 2 == 1) if y < 9 else x >= 2
        row.append({"life": 1 if filled else 0, "icon": "", "type": 0 if filled else 4})
    rows.append(row)
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "HasInitCheck": True, "EnableSelectMode": False,
         "UserItemDic": {"1": 3.0, "2": 2.0, "3": 7.0},
         "mGameData": {"gameType": 0, "gameDataDic": {"0": {"puzzlePanelLst": rows, "puzzlePrepareList": [1, 101, 101, -1], "score": 1990}}}}
if len(sys.argv) > 2 and sys.argv[2] == "hint":
    item = {"cfgId": 2, "hintType": 2, "infoId": 2101}
    prefs["mPuzzleData"] = {"ActiveCnt": 1, "isUnlock": True, "PuzzleInChallanging": item,
                            "PuzzleHistories": [], "PuzzleInfos": [item], "puzzleLevels": {}}
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": "en"}],
         "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
open(os.path.join(d, "prefsData.txt"), "w").write(json.dumps(store))
