#!/usr/bin/env bash
# End-to-end run of the built program with a simulated camera that acts unplugged 3 seconds
# after each start: a click starts the graph, a "Tessaro" message box comes within 15 s, the
# start button shows its stopped face again, the dialog stays, and Esc ends the program with
# its settings written.
#   camera-lost.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=camera-lost
source "$(dirname "$0")/program.sh"

(cd "$root/work" && exec env XDG_RUNTIME_DIR="$root/run" TESSARO_SIM_CAMERAS=1 TESSARO_SIM_UNPLUG_AFTER=3 \
    "$root/bin/tessaro" >/dev/null 2>"$root/err") &
pid=$!
find_main_dialog
# The start button's face (dialog units 10,350 to 78,372), away from the pointer.
button_face() {
    xdotool mousemove $(at 300 250)
    sleep 0.5
    read -r x y < <(at 10 350)
    import -window root -crop "$((68 * 7 / 4))x$((22 * 12 / 8))+$x+$y" "$1" 2>/dev/null
}

sleep 1
button_face "$root/stopped.png"
xdotool mousemove $(at 44 361)
sleep 0.2
xdotool click 1       # 調整開始
started=$SECONDS
sleep 1
button_face "$root/running.png"
[[ "$(compare -metric AE "$root/stopped.png" "$root/running.png" null: 2>&1 || true)" != 0 ]] ||
    fail "the start button did not change its face"

box=""
while ((SECONDS - started < 15)); do
    for w in $(xdotool search --onlyvisible --name '^Tessaro$' 2>/dev/null); do box=$w; done
    [[ -n "$box" ]] && break
    sleep 0.1
done
[[ -n "$box" ]] || fail "no message box within 15 s"
sleep 0.5
import -window root "$artifacts/camera-lost-message.png" 2>/dev/null || true
grep -q 'The camera stopped: camera disconnected' "$root/err" || fail "the message does not name the cause"
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
deadline=$((SECONDS + 10))
while ((SECONDS < deadline)) && has_window '^Tessaro$'; do sleep 0.1; done
has_window '^Tessaro$' && fail "the message box did not close"

has_window '^フォーカス調整' || fail "the dialog went away"
button_face "$root/after.png"
import -window root "$artifacts/camera-lost-after.png" 2>/dev/null || true
difference=$(compare -metric AE "$root/stopped.png" "$root/after.png" null: 2>&1 || true)
[[ "$difference" == 0 ]] || fail "the start button does not show its stopped face ($difference pixels differ)"

quit_with_escape "$main"
echo "ok (camera-lost)"
