#!/usr/bin/env bash
# Takes a screenshot of a window of a program under a virtual X server.
# Usage: scripts/screenshot.sh OUT.png WINDOW-NAME DELAY-SECONDS COMMAND [ARGS...]
# Set QUORVEL_SCREENSHOT_KEYS to xdotool key names to press (space separated) before the shot,
# or QUORVEL_SCREENSHOT_CLICK to a button caption offset "x,y" to click inside the window.
set -euo pipefail
out="$1"; name="$2"; delay="$3"; shift 3
inner=$(mktemp)
cat >"$inner" <<'INNER'
set -euo pipefail
out="$1"; name="$2"; delay="$3"; shift 3
"$@" &
pid=$!
for _ in $(seq 50); do
  id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
  [[ -n "$id" ]] && break
  sleep 0.2
done
if [[ -z "${id:-}" ]]; then echo "screenshot: no window named $name" >&2; kill $pid; exit 1; fi
if [[ -n "${QUORVEL_SCREENSHOT_CLICK:-}" ]]; then
  sleep 1
  xdotool mousemove --window "$id" ${QUORVEL_SCREENSHOT_CLICK/,/ } click 1
fi
sleep "$delay"
import -window "$id" "$out"
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out" "$name" "$delay" "$@"
rm -f "$inner"
