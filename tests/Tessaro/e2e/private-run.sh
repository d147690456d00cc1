# Sourced first by the end-to-end scripts. The program's single-instance lock lives in the
# user's runtime folder /run/user/<uid> whatever the environment says, so each script reruns
# itself (as root) in a mount namespace of its own with an empty /run/user that holds a
# runtime folder for root and one for nobody: scripts run in parallel, and a real instance,
# never meet each other's lock. Without root the scripts share the user's own lock.
if [[ -z "${TESSARO_E2E_PRIVATE_RUN:-}" && $(id -u) -eq 0 ]]; then
    export TESSARO_E2E_PRIVATE_RUN=1
    exec unshare --mount --propagation private bash "$0" "$@"
fi
if [[ "${TESSARO_E2E_PRIVATE_RUN:-}" == 1 ]]; then
    export TESSARO_E2E_PRIVATE_RUN=2
    # A machine without /run/user gets one on an empty /run of the namespace's own.
    [[ -d /run/user ]] || { mount -t tmpfs -o mode=755 tmpfs /run && mkdir /run/user; }
    mount -t tmpfs -o mode=755 tmpfs /run/user
    mkdir -m 700 /run/user/0 /run/user/65534
    chown 65534:65534 /run/user/65534
fi
