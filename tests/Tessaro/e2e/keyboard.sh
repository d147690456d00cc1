#!/usr/bin/env bash
# End-to-end run of the built program's keyboard with the simulated camera and no window
# manager: Up steps the processing area's X field; clicks on the dialog's background, a colour
# swatch and the live picture, and the colour dialog opened and closed with Esc, leave the
# keyboard in the field, so that each further Up steps it again; Alt+F4 ends the program, whose
# settings files are written with the X the field reached.
#   keyboard.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=keyboard
source "$(dirname "$0")/program.sh"

(cd "$root/work" && exec env XDG_RUNTIME_DIR="$root/run" TESSARO_SIM_CAMERAS=1 "$root/bin/tessaro" \
    >/dev/null 2>"$root/err") &
pid=$!
find_main_dialog
sleep 1

click() {
    xdotool mousemove $(at "$1" "$2")
    sleep 0.2
    xdotool click --repeat "${3:-1}" --delay 80 1
    sleep 0.5
}
up() {
    xdotool key Up
    sleep 0.3
}

click 577 28    # the X field: 220
up
click 560 110   # the background
up
click 577 68    # the area colour swatch
up
click 191 168   # the live picture (the cursor freezes)
up
click 577 68 2  # a double click on the swatch opens the colour dialog
import -window root "$artifacts/keyboard-colour-dialog.png" 2>/dev/null || true
xdotool key Escape
sleep 1
up
import -window root "$artifacts/keyboard-after.png" 2>/dev/null || true
xdotool key alt+F4
wait_for_end "Alt+F4 did not end the program"
grep -q 'assertion' "$root/err" && fail "a toolkit assertion"
[[ -s "$root/work/RovFcs.ini" ]] || fail "RovFcs.ini not written"
area=$(grep '^Area=' "$root/bin/Tessaro.ini") || fail "Tessaro.ini holds no area"
[[ "$area" == "Area=225 "* ]] || fail "five Ups should leave X at 225: $area"
echo "ok (keyboard)"
