# Window lookups shared by the end-to-end scripts; each script defines fail().

# window TITLE-REGEX: waits (60 s at most) for a visible window with that title; prints its id.
window() {
    # Titles are matched here, not by xdotool: it compares the legacy name property, which
    # does not hold Japanese titles as UTF-8.
    local id w deadline=$((SECONDS + 60))  # sanitizer builds on a busy machine start slowly
    while ((SECONDS < deadline)); do
        for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            if xdotool getwindowname "$w" 2>/dev/null | grep -qE "$1"; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no window named '$1'"
}

# has_window TITLE-REGEX: whether a visible window has that title now.
has_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null | grep -qE "$1" && return 0
    done
    return 1
}
