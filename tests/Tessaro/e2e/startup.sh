#!/usr/bin/env bash
# End-to-end start-up and shut-down of the built program under X: each case runs a copy of
# the executable in a folder of its own (Tessaro.ini lives beside it, RovFcs.ini in the
# current directory) with its own runtime folder, so cases and a real instance never share
# the single-instance lock.
#   startup.sh TESSARO_EXE CASE ARTIFACT_DIR
set -euo pipefail
exe=$1
case_name=$2
artifacts=$3
mkdir -p "$artifacts"

root=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/bin" "$root/work" "$root/run"
cp "$exe" "$root/bin/tessaro"
chmod 700 "$root/run"
export XDG_RUNTIME_DIR="$root/run"
ini="$root/bin/Tessaro.ini"
fcs="$root/work/RovFcs.ini"

fail() {
    echo "FAIL ($case_name): $*" >&2
    for f in "$root"/*.err; do
        [[ -s "$f" ]] && { echo "--- $(basename "$f"):" >&2; cat "$f" >&2; }
    done
    exit 1
}

# A command prefix that runs the program as another user (empty: as this one).
as_user=()

# start NAME [ENV...]: runs the program in the background; its pid in $pid.
start() {
    local name=$1; shift
    (cd "$root/work" && exec ${as_user[@]+"${as_user[@]}"} env "$@" "$root/bin/tessaro" \
        2>"$root/$name.err" >/dev/null) &
    pid=$!
    pids+=("$pid")
}

source "$(dirname "$0")/windows.sh"

# press WINDOW KEY: gives the window the keyboard focus and presses the key.
press() {
    xdotool windowfocus "$1" 2>/dev/null || true
    sleep 0.3
    xdotool key --clearmodifiers "$2"
}

shot() { import -window "$1" "$artifacts/$case_name-$2.png" 2>/dev/null || true; }

# run_to_main_dialog: starts the program with one camera, waits for its main dialog, ends it
# with Esc and checks that it ended well.
run_to_main_dialog() {
    start main TESSARO_SIM_CAMERAS=1 "$@"
    id=$(window '^フォーカス調整 ')
    press "$id" Escape
    finished "$pid"
    [[ $status -eq 0 ]] || fail "exit status $status"
}

# only_files FOLDER NAME...: the folder holds these files and nothing else (no temporary file).
only_files() {
    local folder=$1; shift
    [[ "$(cd "$folder" && ls -A | sort | tr '\n' ' ')" == "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ]] ||
        fail "$folder holds: $(ls -A "$folder" | tr '\n' ' ')"
}

# finished PID: waits (20 s at most) for the process to end; its status in $status.
finished() {
    local p=$1 deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        if ! kill -0 "$p" 2>/dev/null; then
            wait "$p" && status=0 || status=$?
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end"
}

expect_stderr() { grep -qF "$2" "$root/$1.err" || fail "expected '$2' on standard error, got: $(cat "$root/$1.err")"; }

case "$case_name" in
no-camera)
    start main TESSARO_SIM_CAMERAS=0
    id=$(window '^Tessaro$')
    shot "$id" message
    press "$id" Return
    finished "$pid"
    expect_stderr main "Device Initialize error.("
    [[ ! -e "$ini" ]] || fail "Tessaro.ini was written"
    [[ -e "$fcs" ]] || fail "RovFcs.ini was not written"
    ;;
one-camera)
    printf '[SYSTEM]\r\nDeviceNo=3\r\n' >"$ini"
    start main TESSARO_SIM_CAMERAS=1
    id=$(window '^フォーカス調整 \[640 x 480\]')
    if has_window '^デバイス選択$'; then fail "selection dialog shown"; fi
    sleep 0.5
    shot "$id" main
    press "$id" Escape
    finished "$pid"
    [[ $status -eq 0 ]] || fail "exit status $status"
    grep -q '^DeviceNo=1' "$ini" || fail "DeviceNo not written back as 1: $(cat "$ini")"
    grep -q '^Normalize=' "$ini" || fail "settings not saved: $(cat "$ini")"
    [[ -e "$fcs" ]] || fail "RovFcs.ini was not written"
    ;;
two-cameras-cancel)
    start main TESSARO_SIM_CAMERAS=2
    id=$(window '^デバイス選択$')
    sleep 0.3
    shot "$id" select
    press "$id" Escape
    finished "$pid"
    [[ ! -e "$ini" ]] || fail "Tessaro.ini was written"
    [[ ! -e "$fcs" ]] || fail "RovFcs.ini was written"
    ;;
second-instance)
    start first TESSARO_SIM_CAMERAS=1
    first_pid=$pid
    main_id=$(window '^フォーカス調整 ')
    start second TESSARO_SIM_CAMERAS=1
    id=$(window '^Tessaro$')
    press "$id" Return
    finished "$pid"
    expect_stderr second "Tessaro already started."
    kill -0 "$first_pid" 2>/dev/null || fail "the first instance ended"
    has_window '^フォーカス調整 ' || fail "the first instance's window is gone"
    press "$main_id" Escape
    finished "$first_pid"
    [[ $status -eq 0 ]] || fail "first instance exit status $status"
    ;;
linked-settings)
    # The link stays and the file it leads to gets the settings.
    mkdir -p "$root/conf"
    printf '[SYSTEM]\nDeviceNo=1\n' >"$root/conf/Tessaro.ini"
    ln -s ../conf/Tessaro.ini "$ini"
    run_to_main_dialog
    [[ -L "$ini" && "$(readlink "$ini")" == ../conf/Tessaro.ini ]] || fail "Tessaro.ini is no longer the link"
    grep -q '^Normalize=' "$root/conf/Tessaro.ini" || fail "settings not saved: $(cat "$root/conf/Tessaro.ini")"
    only_files "$root/bin" tessaro Tessaro.ini
    only_files "$root/conf" Tessaro.ini
    ;;
read-only-settings)
    # A read-only settings file of the user's own stays as it is; the program still ends well.
    printf '[SYSTEM]\r\nDeviceNo=1\r\n' >"$ini"
    chmod 444 "$ini"
    cp -p "$ini" "$root/expected.ini"
    if [[ $(id -u) -eq 0 ]]; then  # root may write any file: run as an ordinary user
        chown -R 65534:65534 "$root"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    run_to_main_dialog HOME="$root/work"
    cmp -s "$ini" "$root/expected.ini" || fail "Tessaro.ini was changed: $(cat "$ini")"
    [[ ! -w "$ini" || $(id -u) -eq 0 ]] || fail "Tessaro.ini became writable"
    [[ -e "$fcs" ]] || fail "RovFcs.ini was not written"
    only_files "$root/bin" tessaro Tessaro.ini
    ;;
blank-lines-settings)
    # 10 MB of blank lines before nothing: read and written whole (speed: bench_profile).
    head -c 10485760 /dev/zero | tr '\0' '\n' >"$ini"
    run_to_main_dialog
    grep -q '^Normalize=' "$ini" || fail "settings not saved"
    [[ $(head -c 10485760 "$ini" | tr -d '\n' | wc -c) -eq 0 ]] || fail "the blank lines changed"
    only_files "$root/bin" tessaro Tessaro.ini
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "ok ($case_name)"
