#!/usr/bin/env bash
# End-to-end run of the built program with the simulated camera: a click starts the graph,
# it runs, an image is saved through the save dialog, the coefficient slider is moved (its
# field and the coefficient kept at exit follow it), the cursor follows the mouse over the
# picture until a click freezes it (a red cross, fields and zoom that no longer follow), and
# the program closes with its settings written.
#   live.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=live
source "$(dirname "$0")/program.sh"
mkdir -p "$root/saved"

(cd "$root/work" && exec env XDG_RUNTIME_DIR="$root/run" TESSARO_SIM_CAMERAS=1 "$root/bin/tessaro" \
    >/dev/null 2>"$root/err") &
pid=$!
find_main_dialog

click() {
    xdotool mousemove $(at "$1" "$2")
    sleep 0.2
    xdotool click 1
}

click 44 361          # 調整開始
sleep 3
click 548 350         # 画像保存
save=$(window 'Save|保存')
sleep 1
import -window root "$artifacts/live-save-dialog.png" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$root/saved/frame.png"
xdotool key --clearmodifiers Return
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do [[ -s "$root/saved/frame.png" ]] && break; sleep 0.1; done
[[ -s "$root/saved/frame.png" ]] || fail "no image saved"
identify "$root/saved/frame.png" | grep -q ' 640x480 ' || fail "saved image is not 640x480: $(identify "$root/saved/frame.png")"

# Coefficient slider near its left end, so the values come into the graph. The scale takes
# a press held for a moment, not an instant click, once the dialog is back from saving. The
# read-only field beside it shows the slider's position, and the program keeps it as the
# coefficient (5000 until then) in its settings at exit.
sleep 1
screen "$root/coefficient-before.png"
xdotool mousemove $(at 540 142)
sleep 0.2
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
sleep 2
screen "$root/coefficient-after.png"
for state in before after; do
    region "$root/coefficient-$state.png" 603 134 28 15 "$root/field-$state.png"
done
(($(differing "$root/field-before.png" "$root/field-after.png") > 0)) ||
    fail "the coefficient field did not change with the slider"

# The cursor follows the pointer over the picture: its two fields and the zoom change. A
# click freezes it: a red cross marks it on the picture, and moving the pointer changes
# neither the fields nor the zoom's crop (only the camera's noise moves in it).
cursor_and_zoom() {  # NAME: the cursor fields, the zoom and the picture around 150, 120
    screen "$root/$1.png"
    region "$root/$1.png" 431 221 47 13 "$root/$1-cursor.png"
    region "$root/$1.png" 383 239 128 143 "$root/$1-zoom.png"
    region "$root/$1.png" 144 114 12 12 "$root/$1-mark.png"
}
red_pixels() {  # IMAGE: how many of its pixels are pure red, give or take a little
    convert "$1" -fuzz 15% -fill black +opaque red -channel R -separate \
        -format '%[fx:round(mean * w * h)]' info:
}
xdotool mousemove $(at 150 120)
sleep 1
cursor_and_zoom tracking-here
xdotool mousemove $(at 200 160)
sleep 1
cursor_and_zoom tracking-there
(($(differing "$root/tracking-here-cursor.png" "$root/tracking-there-cursor.png") > 0)) ||
    fail "the cursor fields did not follow the pointer"
(($(differing "$root/tracking-here-zoom.png" "$root/tracking-there-zoom.png" 10) > 1000)) ||
    fail "the zoom did not follow the pointer"
(($(red_pixels "$root/tracking-here-mark.png") == 0)) || fail "a cross before any freeze"
xdotool mousemove $(at 150 120)
sleep 0.5
xdotool click 1       # freeze the zoom
sleep 1
cursor_and_zoom frozen-here
xdotool mousemove $(at 60 60)
sleep 1.5
cursor_and_zoom frozen-there
cp "$root/frozen-there.png" "$artifacts/live-running.png"
(($(differing "$root/frozen-here-cursor.png" "$root/frozen-there-cursor.png") == 0)) ||
    fail "the frozen cursor's fields followed the pointer"
zoom_moved=$(differing "$root/frozen-here-zoom.png" "$root/frozen-there-zoom.png" 10)
((zoom_moved < 50)) || fail "the frozen zoom followed the pointer ($zoom_moved pixels changed)"
(($(red_pixels "$root/frozen-there-mark.png") >= 12)) ||
    fail "no red cross where the cursor was frozen"

quit_with_escape "$main"
normalize=$(sed -n 's/^Normalize=//p' "$root/bin/Tessaro.ini")
[[ "$normalize" =~ ^[0-9]+$ ]] && ((normalize >= 1 && normalize < 5000)) ||
    fail "the coefficient kept is not the slider's near its left end: '$normalize'"
echo "ok (live)"
