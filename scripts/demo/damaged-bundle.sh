#!/usr/bin/env bash
# Damages the private copy of the "data" bundle between two starts and shows that the game repairs it:
# the second start logs "private copy of bundle 'data' cannot be trusted" and lands in the tutorial.
# Usage: scripts/demo/damaged-bundle.sh [path/to/kestro-blocks]   (default: the dev build)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/dev/bin/kestro-blocks}
data=$(mktemp -d)
trap 'rm -rf "$data" "$data.script"' EXIT
printf 'wait 5\nwindows\nquit\n' > "$data.script"
"$bin" --headless --data-dir "$data" --script "$data.script" | grep -E 'script: windows|start-up:'
truncate -s 7000 "$data/Android/data"
"$bin" --headless --data-dir "$data" --script "$data.script" |
    grep -E 'cannot be trusted|script: windows|start-up stopped|starts the tutorial'
cmp "$data/Android/data" "$(dirname "$bin")/StreamingAssets/Android/data" && echo "the private copy is whole again"
rm -f "$data.script"
