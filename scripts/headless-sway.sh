#!/usr/bin/env bash
# Runs a command against a headless sway compositor of its own, then stops the compositor.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/headless-sway.sh [--resolution WxH] [--scale S] -- COMMAND [ARG...]
#
# The command finds the compositor through XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK, and gets
# QT_QPA_PLATFORM=wayland. sway renders with pixman on one headless output and has no input
# devices. sway refuses to run as root, so as root it runs as nobody, in a runtime folder that
# nobody owns; root's clients connect to it all the same. The exit status is the command's.
set -euo pipefail

resolution=1024x768
scale=1
while [ $# -gt 0 ]; do
    case "$1" in
    --resolution) resolution=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--resolution WxH] [--scale S] -- COMMAND [ARG...]" >&2; exit 2; }
command -v sway >/dev/null || { echo "$0: sway is not installed" >&2; exit 2; }

runtime=$(mktemp -d /tmp/zepa-sway-XXXXXX)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 0700 "$runtime"
config=$(mktemp /tmp/zepa-sway-config-XXXXXX)
chmod 0644 "$config"
cat >"$config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution $resolution position 0,0 scale $scale
CONFIG

sway_pid=
log=$runtime.log
cleanup() {
    # A compositor that is gone before the command ended is worth a word: its clients failed.
    if [ -n "$sway_pid" ] && ! kill -0 "$sway_pid" 2>/dev/null; then
        echo "$0: sway ended early; its last words:" >&2
        tail -n 20 "$log" >&2
    fi
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
    rm -rf "$runtime" "$config" "$log"
}
trap cleanup EXIT

env -i PATH="$PATH" HOME=/nonexistent XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    "${as_user[@]}" sway -c "$config" >"$log" 2>&1 &
sway_pid=$!

# Ready once its IPC socket answers.
socket=
for _ in $(seq 100); do
    socket=$(compgen -G "$runtime/sway-ipc.*.sock" | head -n1 || true)
    if [ -n "$socket" ] && SWAYSOCK=$socket swaymsg -t get_version >/dev/null 2>&1; then
        break
    fi
    socket=
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$socket" ]; then
    echo "$0: sway did not start:" >&2
    cat "$log" >&2
    exit 1
fi

status=0
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$socket" QT_QPA_PLATFORM=wayland \
    "$@" || status=$?
exit "$status"
