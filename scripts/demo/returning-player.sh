#!/usr/bin/env bash
# Writes the save store of a returning player who finished the tutorial (3 rotates, 2 magnets unless given, 7 stars)
# into a data folder, as plain JSON (the game reads it and encrypts it on its next write).
# Usage: scripts/demo/returning-player.sh DATA_DIR [MAGNETS]   (default 2 magnets)
set -euo pipefail
folder="${1:?usage: $0 DATA_DIR}"
mkdir -p "$folder"
python3 - "$folder" "${2:-2}" <<'PY'
import json, sys
folder = sys.argv[1]
MAGNETS = float(sys.argv[2])
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "HasInitCheck": True,
         "UserItemDic": {"1": 3.0, "2": MAGNETS, "3": 7.0},
         "mUserData": {"isNewUser": False, "userToken": "demo-player", "registTime": 1700000000000}}
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": "en"}],
         "IntData": [], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
json.dump(store, open(folder + "/prefsData.txt", "w"), separators=(",", ":"))
PY
