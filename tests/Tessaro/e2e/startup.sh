#!/usr/bin/env bash
# End-to-end start-up and shut-down of the built program under X: each case runs a copy of
# the executable in a folder of its own (Tessaro.ini lives beside it, RovFcs.ini in the
# current directory) with its own runtime folder, so cases and a real instance never share
# the single-instance lock.
#   startup.sh TESSARO_EXE CASE ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/private-run.sh"
exe=$1
case_name=$2
artifacts=$3
mkdir -p "$artifacts"

root=$(mktemp -d)
pids=()
made=()  # files the case made outside $root
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$root" ${made[@]+"${made[@]}"}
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

# second_start_refused [ENV...]: a first instance shows its main dialog; a second one says
# "Tessaro already started." and leaves the first as it was; the first then ends well. The
# second start gets the environment in second_env first.
second_env=()
second_start_refused() {
    start first "$@" TESSARO_SIM_CAMERAS=1
    first_pid=$pid
    main_id=$(window '^フォーカス調整 ')
    start second ${second_env[@]+"${second_env[@]}"} "$@" TESSARO_SIM_CAMERAS=1
    id=$(window '^Tessaro$')
    press "$id" Return
    finished "$pid"
    expect_stderr second "Tessaro already started."
    kill -0 "$first_pid" 2>/dev/null || fail "the first instance ended"
    has_window '^フォーカス調整 ' || fail "the first instance's window is gone"
    press "$main_id" Escape
    finished "$first_pid"
    [[ $status -eq 0 ]] || fail "first instance exit status $status"
}

# foreign_lock FILE MODE [SETPRIV-ARGS...]: another user (as the setpriv arguments make it)
# makes FILE with MODE first and holds its lock open, as someone who wanted to stop the
# program or let it start twice would.
foreign_lock() {
    local file=$1 mode=$2 runner=(); shift 2
    (($#)) && runner=(setpriv "$@")
    [[ ! -e "$file" ]] || { echo "skipped ($case_name): $file exists already"; exit 77; }
    made+=("$file")
    ${runner[@]+"${runner[@]}"} bash -c 'umask "$(printf %o $((0777 & ~0$1)))"
        exec 9<>"$0"; flock 9; exec sleep 600' "$file" "$mode" &
    pids+=("$!")
    local deadline=$((SECONDS + 20))
    until [[ -e "$file" ]] && ! flock -n "$file" true; do
        ((SECONDS < deadline)) || fail "the foreign lock was not taken"
        sleep 0.1
    done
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
    second_start_refused
    ;;
foreign-lock-held | foreign-lock-split)
    # Without a runtime folder, another user's file at the name the lock once had in /tmp
    # neither stops the program (held, mode 666) nor lets it start twice (mode 644, which the
    # user could not open).
    [[ $(id -u) -eq 0 ]] || { echo "skipped ($case_name): needs root for a second user"; exit 77; }
    mkdir -p "$root/home"
    if [[ $case_name == foreign-lock-held ]]; then
        foreign_lock /tmp/mutex-0-Tessaro.lock 666 --reuid=65534 --regid=65534 --clear-groups
    else  # the program runs as nobody, the file is root's
        chown -R 65534:65534 "$root"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        foreign_lock /tmp/mutex-65534-Tessaro.lock 644
    fi
    second_start_refused -u XDG_RUNTIME_DIR HOME="$root/home"
    uid=$(${as_user[@]+"${as_user[@]}"} id -u)
    [[ -e /run/user/$uid/mutex-$uid-Tessaro.lock ]] || fail "the lock is not in the runtime folder"
    ;;
other-environment)
    # A start of the same user with another environment (no XDG_RUNTIME_DIR, another HOME)
    # meets the same guard; so it does where the user has no runtime folder and the lock
    # lives in the home folder of the user database.
    [[ $(id -u) -eq 0 ]] || { echo "skipped ($case_name): needs root for a private /run/user"; exit 77; }
    mkdir -p "$root/home"
    second_env=(-u XDG_RUNTIME_DIR HOME="$root/home")
    second_start_refused
    [[ -e /run/user/0/mutex-0-Tessaro.lock ]] || fail "the lock is not in the runtime folder"
    home=$(getent passwd 0 | cut -d: -f6)
    rm -r /run/user/0
    mount -t tmpfs -o mode=700 tmpfs "$home"
    second_start_refused
    [[ -e "$home/.local/state/mutexes/mutex-0-Tessaro.lock" ]] || fail "the lock is not in $home"
    umount "$home"
    ;;
no-guard)
    # A user with neither a runtime folder nor a home folder runs without the guard, and the
    # program says so once.
    [[ $(id -u) -eq 0 ]] || { echo "skipped ($case_name): needs root for a second user"; exit 77; }
    chown -R 65534:65534 "$root"
    rm -r /run/user/65534
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    run_to_main_dialog
    expect_stderr main "runs without it"
    [[ $(grep -c "single-instance lock" "$root/main.err") -eq 1 ]] || fail "not said once"
    ;;
save-failure)
    # The working folder goes while the program runs (RovFcs.ini has nowhere to go) and the
    # settings file lies on a file system that became read-only: one box names both files
    # with their causes before the program ends, which still ends well.
    [[ $(id -u) -eq 0 ]] || { echo "skipped ($case_name): a read-only mount needs root"; exit 77; }
    start main TESSARO_SIM_CAMERAS=1
    id=$(window '^フォーカス調整 ')
    rm -r "$root/work"
    mount --bind "$root/bin" "$root/bin"
    mount -o remount,bind,ro "$root/bin"
    press "$id" Escape
    box=$(window '^Tessaro$')
    sleep 0.3
    shot "$box" message
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it told"
    press "$box" Return
    finished "$pid"
    umount "$root/bin"
    mkdir -p "$root/work"
    [[ $status -eq 0 ]] || fail "exit status $status"
    expect_stderr main "Tessaro: Some settings could not be saved:"
    expect_stderr main "$root/bin/Tessaro.ini: the file system is read-only"
    expect_stderr main "$root/work/RovFcs.ini: its folder no longer exists"
    [[ $(grep -c "could not be saved" "$root/main.err") -eq 1 ]] || fail "more than one box"
    [[ ! -e "$ini" ]] || fail "Tessaro.ini was written"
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
hard-linked-settings)
    # A settings file with a second name and an access list: both names get the saved
    # settings, the access list stays, and the group gains nothing.
    printf '[SYSTEM]\nDeviceNo=1\n' >"$ini"
    chmod 644 "$ini"
    ln "$ini" "$root/Tessaro-other.ini"
    setfacl -m u:65534:rw "$ini" || { echo "skipped ($case_name): no access lists here"; exit 77; }
    acl=$(getfacl -cp "$ini")
    mode=$(stat -c %a "$ini")
    run_to_main_dialog
    for name in "$ini" "$root/Tessaro-other.ini"; do
        grep -q '^Normalize=' "$name" || fail "settings not saved under $name: $(cat "$name")"
    done
    [[ $(stat -c %h "$ini") -eq 2 ]] || fail "the file lost its second name"
    [[ "$(getfacl -cp "$ini")" == "$acl" ]] || fail "the access list became: $(getfacl -cp "$ini")"
    [[ $(stat -c %a "$ini") == "$mode" ]] || fail "mode $mode became $(stat -c %a "$ini")"
    only_files "$root/bin" tessaro Tessaro.ini
    ;;
read-only-settings)
    # A read-only settings file stays as it is, also when the program runs as root; the
    # program still ends well.
    printf '[SYSTEM]\r\nDeviceNo=1\r\n' >"$ini"
    chmod 444 "$ini"
    cp -p "$ini" "$root/expected.ini"
    run_to_main_dialog
    cmp -s "$ini" "$root/expected.ini" || fail "Tessaro.ini was changed: $(cat "$ini")"
    [[ $(stat -c %a "$ini") == 444 ]] || fail "Tessaro.ini became mode $(stat -c %a "$ini")"
    [[ -e "$fcs" ]] || fail "RovFcs.ini was not written"
    if grep -q "could not be saved" "$root/main.err"; then fail "a read-only file was told"; fi
    only_files "$root/bin" tessaro Tessaro.ini
    ;;
closed-folder-settings)
    # A writable settings file in a folder the user may not write is saved where it is and
    # keeps its owner: root's, where the program runs as another user.
    printf '[SYSTEM]\r\nDeviceNo=1\r\n' >"$ini"
    chmod 666 "$ini"
    if [[ $(id -u) -eq 0 ]]; then
        chown -R 65534:65534 "$root"
        chown 0:0 "$ini"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 555 "$root/bin"
    owner=$(stat -c %u:%g "$ini")
    run_to_main_dialog HOME="$root/work"
    grep -q '^Normalize=' "$ini" || fail "settings not saved: $(cat "$ini")"
    [[ $(stat -c %u:%g "$ini") == "$owner" ]] || fail "the owner became $(stat -c %u:%g "$ini")"
    [[ $(stat -c %a "$ini") == 666 ]] || fail "Tessaro.ini became mode $(stat -c %a "$ini")"
    only_files "$root/bin" tessaro Tessaro.ini
    chmod 755 "$root/bin"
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
