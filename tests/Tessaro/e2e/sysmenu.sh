#!/usr/bin/env bash
# End-to-end run of the built program's system menu with the simulated camera: Alt+Space opens
# the menu, its last item the About box; Esc closes the box, and Alt+F4 (the menu's Close) ends
# the program with no window manager to turn it into a close request, its settings files
# written. The keys go where the keyboard focus is (the pointer stays off every window), and
# standard error holds no toolkit assertion.
#   sysmenu.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=sysmenu
source "$(dirname "$0")/program.sh"

(cd "$root/work" && exec env -u TESSARO_SIM_CAMERAS XDG_RUNTIME_DIR="$root/run" "$root/bin/tessaro" \
    >/dev/null 2>"$root/err") &
pid=$!
window '^フォーカス調整' >/dev/null
xdotool mousemove 0 0
sleep 1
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
