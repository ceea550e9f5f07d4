#!/usr/bin/env bash
# A short session of the real game against a collector and a remote-configuration server of its own on
# loopback: the remote copy raises the Hell unlock score, the events of start-up arrive at the collector,
# and the store in the data folder is empty afterwards.
# Usage: scripts/demo/online-session.sh [path/to/kestro-blocks]   (default: the dev build)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/dev/bin/kestro-blocks}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work" <<'PY' &
import http.server, json, sys, threading
work = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        value = json.dumps({"AppConfig": {"UnlockHellModeScoreLimit": 1234}})
        body = json.dumps({"com_kestro_blocks_cfg_100": value}).encode()
        self.send_response(200); self.send_header("Content-Length", str(len(body))); self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        data = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        with open(work + "/received.txt", "a") as f:
            for e in data["data"]:
                f.write("%s %s\n" % (e["#event_id"], e.get("#event_name", e["#type"])))
        self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers()
        self.wfile.write(b"{}")
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(work + "/port", "w").write(str(s.server_address[1]))
s.serve_forever()
PY
for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.05; done
port=$(cat "$work/port")
printf '{"EnableThinkSDK": true, "THINK_URL": "http://127.0.0.1:%s/collect", "RemoteConfigUrl": "http://127.0.0.1:%s/rc"}\n' \
    "$port" "$port" > "$work/services.json"
"$bin" --headless --data-dir "$work/data" --services "$work/services.json" --frames 600 > "$work/log.txt" 2>&1
grep -E "product configuration: Hell|events delivered" "$work/log.txt"
echo "collector received:"
cat "$work/received.txt"
echo "left in the store: $(sqlite3 "$work/data/analytics.db" 'SELECT COUNT(*) FROM events' 2>/dev/null || echo '?')"
