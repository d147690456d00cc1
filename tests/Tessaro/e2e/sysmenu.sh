#!/usr/bin/env bash
# End-to-end run of the built program's system menu with the simulated camera: Alt+Space opens
# the menu; its first item moves the window by the keyboard, its last item opens the About box;
# Esc closes the box, and Alt+F4 (the menu's Close) ends the program with no window manager to
# turn it into a close request, its settings files written. The keys go where the keyboard
# focus is (the pointer stays off every window), and standard error holds no toolkit assertion.
#   sysmenu.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=sysmenu
source "$(dirname "$0")/program.sh"

(cd "$root/work" && exec env -u TESSARO_SIM_CAMERAS XDG_RUNTIME_DIR="$root/run" "$root/bin/tessaro" \
    >/dev/null 2>"$root/err") &
pid=$!
main=$(window '^フォーカス調整')
xdotool mousemove 0 0
sleep 1
# Move (the first item): the arrows move the window, Enter keeps it there, the program runs on.
eval "$(xdotool getwindowgeometry --shell "$main")"
x0=$X
y0=$Y
xdotool key alt+space
sleep 1
xdotool key Down Return
sleep 0.5
xdotool key Right Right Down Return
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Enter after Move ended the program"
eval "$(xdotool getwindowgeometry --shell "$main")"
((X == x0 + 16 && Y == y0 + 8)) || fail "Move left the window at $X,$Y from $x0,$y0"
xdotool key alt+space
sleep 1
import -window root "$artifacts/sysmenu-open.png" 2>/dev/null || true
xdotool key Up Return
window '^バージョン情報 Tessaro$' >/dev/null
import -window root "$artifacts/sysmenu-about.png" 2>/dev/null || true
xdotool key Escape
deadline=$((SECONDS + 20))
while ((SECONDS < deadline)) && has_window '^バージョン情報 Tessaro$'; do sleep 0.1; done
has_window '^バージョン情報 Tessaro$' && fail "Esc did not close the About box"
sleep 0.5
xdotool key alt+F4
wait_for_end "Alt+F4 did not end the program"
grep -q 'assertion' "$root/err" && fail "a toolkit assertion"
[[ -s "$root/bin/Tessaro.ini" ]] || fail "Tessaro.ini not written"
[[ -s "$root/work/RovFcs.ini" ]] || fail "RovFcs.ini not written"
echo "ok (sysmenu)"
