#!/usr/bin/env python3
"""Writes the seed files of every fuzz target under fuzz/corpus/<target>/ (run from the repository root,
after a build of the fuzz preset: some seeds are copies of files the build makes). The finding-* files
next to them are the inputs of past findings, kept by hand so every run replays them."""
import json, os, plistlib, shutil, zlib

C = "fuzz/corpus"
B = "build/fuzz"


def put(target, name, data):
    os.makedirs(os.path.join(C, target), exist_ok=True)
    with open(os.path.join(C, target, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def copy(target, name, path):
    if os.path.exists(path):
        put(target, name, open(path, "rb").read())


# Text table: a table, a list, numbers and escaped text; as a file (byte 0 even) and as text (odd).
table = {"en": {"Play": "Play", "Tip": "Line one\\nline two  &lt;b&gt;", "Count": 3, "Scale": 1.5,
                "List": ["a", "b", {"x": 1}]}, "fr": {"Play": "Jouer"}}
xml = plistlib.dumps(table, fmt=plistlib.FMT_XML, sort_keys=False)
put("fuzz_lang_plist", "table.lang", b"\x00" + zlib.compress(xml))
put("fuzz_lang_plist", "table.xml", b"\x01" + xml)
put("fuzz_lang_plist", "trailing.xml", b"\x01" + xml + b"<junk>plist>")

# UI package: two small shipped packages and a hand-made one.
copy("fuzz_ui_package", "Preload.uipkg", f"{B}/ui/Preload/Preload.uipkg")
copy("fuzz_ui_package", "Shop.uipkg", f"{B}/ui/Shop/Shop.uipkg")
put("fuzz_ui_package", "small.uipkg",
    '<package><image name="star" file="star.png"/><component name="Frame" size="200,100" extention="Button">'
    '<controller name="mode" pages="0,Yes,1,No"/><displayList><image name="i" src="star" xy="1,2"/>'
    '<text name="t" text="Hi" fontSize="20"/><graph name="g" type="rect" size="10,10"/></displayList>'
    '<transition name="t0"><item time="0" type="XY" target="i" tween="true" startValue="0,0" endValue="5,5" '
    'duration="10"/></transition></component></package>')

# Puzzle level: board, shapes, targets and answer split by 0x00 (byte 0 odd: the target type).
board = "".join("1" if (x + y) % 3 == 0 else "0" for y in range(10) for x in range(10))
put("fuzz_puzzle_level", "clear.txt",
    "\x00" + board + "\x00[1,101,9,-1]\x00[]\x00" + json.dumps([{"sid": 1, "x": 0, "y": 0}, {"sid": 101, "x": 3, "y": 4}]))
put("fuzz_puzzle_level", "targets.txt",
    "\x01" + "0" * 100 + "\x00[3,4,5]\x00" + json.dumps([{"x": 1, "y": 2}, {"x": 9, "y": 9}, {"x": 11, "y": 0}])
    + "\x00[]")

# Script language: the demo scripts and every command once.
for name in ["puzzle.script", "leaderboard.script", "shop-unavailable.script"]:
    copy("fuzz_script", name, f"scripts/demo/{name}")
put("fuzz_script", "all.script",
    "# all\nwait 0.5\ntap 540 960\ndrag 1 2 3 4 0.5\ndrag 1 2 3 4 0.5 hold\nmove 5 6 0.2\nup 5 6\nup\n"
    "resize 1080 1920\nkey back\nshot a.png\nwindows\nstats\nquit\n")

# Key configuration: the shipped resource, and the resource with overrides.
key = open("assets/resources/keyConfig.txt", "rb").read()
put("fuzz_key_config", "keyConfig.txt", b"\x00" + key)
put("fuzz_key_config", "overrides.txt", b"\x01" + key + b"\x00" + b'{"THINK_URL":"http://127.0.0.1:9/x","QZ_CHANNEL":"web"}')

# Product configuration and remote values.
product = open("assets/resources/product.txt", "rb").read()
put("fuzz_product_config", "product.txt", product)
put("fuzz_product_config", "pacing.json",
    '{"AdConfigDic":{"0":{"IntAdStartTime":1},"1000":{"adLoadingTime":2.5}},"tjEventLv":3,'
    '"pushConfig":{"EnablePushTypes":["a"],"isPushEnable":true}}')
compact = json.dumps(json.loads(product), ensure_ascii=False, separators=(",", ":"))
put("fuzz_remote_config", "reply.json", b"\x00" + json.dumps({"com_kestro_blocks_cfg_100": compact}).encode())
put("fuzz_remote_config", "value.json", b"\x01" + product)
put("fuzz_remote_config", "aes.txt", b"\x02" + product)
put("fuzz_remote_config", "quoted-aes.txt", b"\x03" + product)

# Analytics rows: fields split by 0x00; a field's first byte picks text (d), blob (e), integer (f), real (g).
def row(*fields):
    return b"\x00".join(fields)
ev = row(b"did-1", b"dtrack", b"dlevel_start", b"f\x01\x8f\x12\x34\x56\x78", b"ddevice-1", b"d",
         b'd{"level":3,"mode":"normal"}')
ev2 = row(b"did-2", b"duser_set", b"d", b"f\x01", b"ddevice-1", b"dacc", b'e{"#vip":true}')
put("fuzz_analytics_rows", "two-events.bin", ev + b"\x00" + ev2)
put("fuzz_analytics_rows", "property.bin", ev + b"\x00" + b'd{"coins":12}')

# The targets that were there before: shipped configuration, bundles, profile and save file.
copy("fuzz_game_config", "GameConfig", f"{B}/generated/assets/GameConfig")
for name in ["Android", "appinit", "anim_shared"]:
    copy("fuzz_bundle", name, f"{B}/bin/StreamingAssets/Android/{name}")
rows = [[{"life": (x + y) % 2, "icon": "", "type": 0} for x in range(10)] for y in range(10)]
prefs = {"appOpenCnt": 5, "HasFinishGuide": True, "UserItemDic": {"1": 3.0},
         "mGameData": {"gameType": 0, "gameDataDic": {"0": {"puzzlePanelLst": rows,
                                                             "puzzlePrepareList": [1, 101, 101, -1], "score": 1990}}}}
put("fuzz_profile", "profile.json", json.dumps(prefs, separators=(",", ":")))
store = {"StringData": [{"Key": "user_GamePrefs", "Value": json.dumps(prefs, separators=(",", ":"))},
                        {"Key": "user_KEY_USER_LANG", "Value": "en"}],
         "IntData": [{"Key": "n", "Value": 3}], "UintData": [], "FloatData": [], "BoolData": [], "LongData": []}
put("fuzz_save_file", "prefsData.txt", json.dumps(store))
owed = {"next": 4, "owed": [{"id": 2, "source": "shop", "pack": "ui://Shop/Shop_image_Magnet",
                             "rewards": [{"type": 2, "val": 3}]},
                            {"id": 3, "source": "HOME", "pack": "comStarBox",
                             "rewards": [{"type": 1, "val": 3}, {"type": 2, "val": 7}]}]}
put("fuzz_owed_rewards", "owed.json", json.dumps(owed, separators=(",", ":")))
put("fuzz_owed_rewards", "odd.json", '{"owed":[{"id":1,"source":"s","rewards":[{"type":9,"val":1e12}]},{"id":1}]}')

# Engine preference file: the shapes the game writes (bundle tables as text, counters, a float).
put("fuzz_player_prefs", "prefs.json",
    json.dumps({"KEY_BUNDLE_HASH": json.dumps({"audio": "8e2a9f1ab6ec07113cbb0815ec4205f6"}),
                "KEY_RATE_LEVEL_PASS": 3, "KEY_GAME_PLAY_TIME": 12.5, "KEY_USER_LANG": "en"}))
put("fuzz_player_prefs", "odd.json", '{"a":[1,2],"b":{"c":null},"d":true,"e":-2147483649,"f":1e39}')

# Object template: the shipped start-up template and a deeper one with a registered component.
copy("fuzz_object_template", "GameInitPrefab", "src/startup/GameInitPrefab")
put("fuzz_object_template", "tree.json",
    '{"name":"a","components":["Marker"],"children":[{"name":"b","children":[{"name":"c","components":["Nope"]}]}]}')

# Local ad network: key configuration member, then the data folder's file.
put("fuzz_ad_settings", "both.txt",
    '{"localAdNetwork":{"latency":0.5,"fillRate":0.5,"countryCode":"DE"}}\x00'
    '{"fillRate":0,"loadFailRate":1,"showFailRate":0.25,"rewardedSeconds":2,"interstitialSeconds":1,'
    '"revenue":0.01,"seed":7}')
put("fuzz_ad_settings", "bad.txt", '{"localAdNetwork":[1]}\x00{"fillRate":2,"latency":-1,"revenue":1e400}')

# Leaderboard: 25-byte records (flag, score, UTC, local time), then the reading time.
import struct
def score_row(flag, score, utc, local):
    return bytes([flag]) + struct.pack("<qqq", score, utc, local)
day = 1773144000000
put("fuzz_leaderboard_rows", "days.bin",
    score_row(0, 120, day, day) + score_row(0, 900, day + 3600000, day + 3600000)
    + score_row(0, 40, day - 86400000, day - 86400000) + score_row(1 | 2 << 1, 77, day, day)
    + score_row(1 | 3 << 1 | 1 << 3, 5000, day, day) + struct.pack("<q", day + 7200000))

# Rating state: rateConfig, then the preference file with its counters.
put("fuzz_rating_state", "unlock.txt",
    '{"RateStartLevelCnt":2,"RateNextWeekLevelCnt":3}\x00{"KEY_RATE_LEVEL_PASS":1,"KEY_RATE_UNLOCK":0}')
put("fuzz_rating_state", "rated.txt",
    '{"RateStartLevelCnt":1}\x00{"KEY_RATE_LEVEL_PASS":2147483647,"KEY_RATE_HAS_RATED":"1"}')

# Tutorial steps: the shipped steps' board, shapes and answer, split by 0x00.
def strip_comments(text):
    return "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("//"))
for i, g in enumerate(json.loads(strip_comments(open("assets/config/guides.json").read()))[:3]):
    put("fuzz_tutorial_step", f"step{i + 1}.txt",
        g.get("board", "") + "\x00" + g.get("shapes", "") + "\x00" + g.get("answer", ""))

# IP geolocation replies.
put("fuzz_geo_ip", "country.json", '{"ip":"203.0.113.7","country":"DE","city":"Berlin"}')
put("fuzz_geo_ip", "none.json", '{"status":"fail","message":"reserved range"}')
