#!/usr/bin/env bash
# Home, the settings window, a dialog and a game on four screen shapes, in a real window under Xvfb:
# 1080x2400 (a 9:20 phone), 1200x1600 (a 3:4 tablet), 1280x720 (a landscape desktop window) and the
# default 540x960. The pictures go to docs/screenshots/shape-<W>x<H>-<screen>.png.
# Usage: scripts/demo/screen-shapes.sh [path/to/kestro-blocks [SIZE...]]   (default: the dev build, the
# four sizes)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/dev/bin/kestro-blocks}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1080x2400 1200x1600 1280x720 540x960)
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A returning player (tutorial done, hard mode locked), as the plain JSON save store the game reads.
profile() {
    mkdir -p "$1"
    cat > "$1/prefsData.txt" <<'JSON'
{"StringData":[{"Key":"user_GamePrefs","Value":"{\"appOpenCnt\":5,\"HasFinishGuide\":true,\"HasInitCheck\":true,\"EnableSelectMode\":false,\"UserItemDic\":{\"1\":3.0,\"2\":2.0,\"3\":7.0}}"},{"Key":"user_KEY_USER_LANG","Value":"en"}],"IntData":[],"UintData":[],"FloatData":[],"BoolData":[],"LongData":[]}
JSON
}

run() { # $1 window size WxH, $2 script text
    local data="$work/data-$1-$RANDOM"
    profile "$data"
    printf '%s\n' "$2" > "$work/script.txt"
    xvfb-run -a -s '-screen 0 2560x2600x24' env ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        "$bin" --window "$1" --data-dir "$data" --script "$work/script.txt" > "$work/log.txt" 2>&1 ||
        { cat "$work/log.txt"; exit 1; }
}

# Script y runs over the logical height: 1920 on 9:16 and wider screens, 2400 on 1080x2400. The home
# screen's middle moves down by half the extra height and its bottom row by all of it.
# A real window runs on the wall clock: each run waits for home to be up, not for a time.
for size in "${sizes[@]}"; do
    extra=0
    [[ $size == 1080x2400 ]] && extra=480
    play=$((1240 + extra / 2))
    settings=$((1644 + extra))
    run "$size" "until HOME
wait 1
shot $out/shape-$size-home.png
tap 210 $settings
wait 1.0
shot $out/shape-$size-settings.png
key back
wait 0.8
key back
wait 0.8
shot $out/shape-$size-dialog.png
quit"
    run "$size" "until HOME
wait 1
tap 540 $play
wait 1.5
shot $out/shape-$size-game.png
quit"
done
echo "screenshots written to $out"
