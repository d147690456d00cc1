#!/usr/bin/env bash
# End-to-end: the working folder is deleted while the program runs. The save button then
# opens the save dialog in the user's home folder, with no error box of the toolkit's, and
# the dialog takes what the operator types.
#   save-folder.sh TESSARO_EXE ARTIFACT_DIR
set -euo pipefail
exe=$1
artifacts=$2
case_name=save-folder
source "$(dirname "$0")/program.sh"
mkdir -p "$root/home"

(cd "$root/work" && exec env XDG_RUNTIME_DIR="$root/run" HOME="$root/home" TESSARO_SIM_CAMERAS=1 \
    "$root/bin/tessaro" >/dev/null 2>"$root/err") &
pid=$!
find_main_dialog
rmdir "$root/work"

# no_error_box: no window but the main dialog and the save dialog has a title with "Error".
no_error_box() {
    has_window 'Error|エラー' && { import -window root "$artifacts/save-folder-error.png" 2>/dev/null || true; fail "an error box is shown"; }
    return 0
}

xdotool mousemove $(at 548 350)
sleep 0.2
xdotool click 1       # 画像保存
window 'Save|保存' >/dev/null
sleep 1
no_error_box
import -window root "$artifacts/save-folder-dialog.png" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "frame.png"
xdotool key --clearmodifiers Return
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do [[ -s "$root/home/frame.png" ]] && break; sleep 0.1; done
[[ -s "$root/home/frame.png" ]] || fail "no image saved in the home folder: $(ls -A "$root/home")"
no_error_box
# The focus library's parameter file had its folder in the working folder: the program says
# so before it ends.
xdotool windowfocus "$main" 2>/dev/null || true
xdotool key --clearmodifiers Escape
box=$(window '^Tessaro$')
grep -qF "$root/work/RovFcs.ini: its folder no longer exists" "$root/err" || fail "the lost RovFcs.ini was not told"
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers Return
wait_for_end "the program did not end"
grep -q '^Normalize=' "$root/bin/Tessaro.ini" || fail "settings not saved"
echo "ok (save-folder)"
