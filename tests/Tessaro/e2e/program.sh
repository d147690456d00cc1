# The built program copied into a scratch folder of its own, for the end-to-end scripts that
# run it: set `case_name`, `exe` and `artifacts`, then source this file. It gives $root (with
# bin/, work/ and run/), $pid for the started program, fail(), find_main_dialog(), at() and
# quit_with_escape().
source "$(dirname "${BASH_SOURCE[0]}")/private-run.sh"
mkdir -p "$artifacts"
root=$(mktemp -d)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/bin" "$root/work" "$root/run"
chmod 700 "$root/run"
cp "$exe" "$root/bin/tessaro"

fail() {
    echo "FAIL ($case_name): $*" >&2
    [[ -s "$root/err" ]] && cat "$root/err" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# find_main_dialog: waits for the main dialog at 640 x 480 and sets $main and its origin
# for at().
find_main_dialog() {
    main=$(window '^フォーカス調整 \[640 x 480\]')
    eval "$(xdotool getwindowgeometry --shell "$main")"
    wx=$X
    wy=$Y
}
# at X Y: the screen point of dialog units X, Y (7 x 12 pixel base units).
at() { echo $((wx + ($1 * 7 + 2) / 4)) $((wy + ($2 * 12 + 4) / 8)); }

# wait_for_end MESSAGE: waits up to a minute for the program to end with status 0, and fails
# with MESSAGE when it does not end.
wait_for_end() {
    local deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1"
    wait "$pid" || fail "exit status $?"
    pid=""
}

# quit_with_escape WINDOW: Esc on the main dialog ends the program cleanly, with its settings
# written beside it.
quit_with_escape() {
    xdotool windowfocus "$1" 2>/dev/null || true
    xdotool key --clearmodifiers Escape
    wait_for_end "the program did not end"
    grep -q '^Normalize=' "$root/bin/Tessaro.ini" || fail "settings not saved"
}

# screen FILE: a screenshot of the whole screen (the pointer is not in it).
screen() { import -window root "$1" 2>/dev/null || fail "no screenshot"; }
# region FILE X Y W H OUT: the part of screenshot FILE under dialog units X, Y, W x H.
region() {
    local left top right bottom
    read -r left top <<<"$(at "$2" "$3")"
    read -r right bottom <<<"$(at $(($2 + $4)) $(($3 + $5)))"
    convert "$1" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$6" ||
        fail "cannot crop $1"
}
# differing A B [FUZZ]: how many pixels of two images of one size differ by more than FUZZ
# (a percentage, 0 by default).
differing() {
    compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}
