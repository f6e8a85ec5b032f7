#!/usr/bin/env bash
# Takes a screenshot of a window of a program under a virtual X server.
# Usage: scripts/screenshot.sh OUT.png WINDOW-NAME DELAY-SECONDS COMMAND [ARGS...]
# Set QUORVEL_SCREENSHOT_KEYS to xdotool key names to press (space separated) before the shot,
# or QUORVEL_SCREENSHOT_CLICK to a button caption offset "x,y" to click inside the window.
# QUORVEL_SCREENSHOT_STEPS runs steps, separated by ";", after the window has appeared and before
# the shot of OUT.png (the window then current):
#   click X,Y      click at this offset inside the current window
#   key KEYS       press xdotool key names (space separated) in the current window
#   wait SECONDS   let the program work
#   window NAME    wait for a visible window with this name and make it current
#   shot FILE      take a screenshot of the current window into FILE
# For example, the results window of the demo, first its records, then its analysis tab:
#   QUORVEL_SCREENSHOT_STEPS='click 105,439; wait 15; click 610,31; window 成绩记录; wait 2;
#   click 90,107; wait 1; shot docs/results-window.png; click 212,51' scripts/screenshot.sh
#   docs/results-analysis.png Quorvel 2 build/app/quorvel --demo --lang zh --book /tmp/demo.sqlite
# (4.开始读卡, the demo plays its sheets, 5.成绩记录, the newest record, the analysis tab).
set -euo pipefail
out="$1"; name="$2"; delay="$3"; shift 3
inner=$(mktemp)
cat >"$inner" <<'INNER'
set -euo pipefail
out="$1"; name="$2"; delay="$3"; shift 3
"$@" &
pid=$!
# Prints the id of the first visible window named $1, waiting up to 10 seconds for it.
find_window() {
  local found=""
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [[ -n "$found" ]] && break
    sleep 0.2
  done
  [[ -n "$found" ]] && echo "$found"
}
id=$(find_window "$name") || { echo "screenshot: no window named $name" >&2; kill $pid; exit 1; }
if [[ -n "${QUORVEL_SCREENSHOT_CLICK:-}" ]]; then
  sleep 1
  xdotool mousemove --window "$id" ${QUORVEL_SCREENSHOT_CLICK/,/ } click 1
fi
if [[ -n "${QUORVEL_SCREENSHOT_KEYS:-}" ]]; then
  sleep 1
  xdotool key --window "$id" $QUORVEL_SCREENSHOT_KEYS
fi
IFS=';' read -ra steps <<<"$(tr '\n' ';' <<<"${QUORVEL_SCREENSHOT_STEPS:-}")"
for step in "${steps[@]}"; do
  step=$(echo "$step" | xargs)  # without the spaces and line breaks around it
  [[ -z "$step" ]] && continue
  verb="${step%% *}"; arg="${step#"$verb"}"; arg="${arg# }"
  case "$verb" in
    click) sleep 0.5; xdotool mousemove --window "$id" ${arg/,/ } click 1 ;;
    key) sleep 0.5; xdotool key --window "$id" $arg ;;
    wait) sleep "$arg" ;;
    window)
      id=$(find_window "$arg") || { echo "screenshot: no window named $arg" >&2; kill $pid; exit 1; }
      ;;
    shot) import -window "$id" "$arg" ;;
    *) echo "screenshot: unknown step: $step" >&2; kill $pid; exit 1 ;;
  esac
done
sleep "$delay"
import -window "$id" "$out"
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out" "$name" "$delay" "$@"
rm -f "$inner"
