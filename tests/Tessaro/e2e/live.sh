#!/usr/bin/env bash
# End-to-end run of the built program with the simulated camera: a click starts the graph,
# it runs, an image is saved through the save dialog, the coefficient slider is moved, the
# mouse moves over the picture and a click freezes the zoom, and the program closes with its
# settings written.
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
# a press held for a moment, not an instant click, once the dialog is back from saving.
sleep 1
xdotool mousemove $(at 540 142)
sleep 0.2
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
sleep 2
xdotool mousemove $(at 150 120)
sleep 0.5
xdotool click 1       # freeze the zoom
sleep 1.5
import -window root "$artifacts/live-running.png" 2>/dev/null || true
quit_with_escape "$main"
echo "ok (live)"
