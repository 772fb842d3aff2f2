#!/bin/sh
# mmdebstrap customize hook: in the fresh system $1, checks the package is installed, starts the game from its menu entry on the X display $DISPLAY, and checks it shows its window and keeps running.
set -eu
root=$1
app=io.github.zepagame.ZepaGame
seconds=5

status=$(chroot "$root" dpkg-query -W -f '${Status}' zepa-game)
[ "$status" = "install ok installed" ] || { echo "zepa-game is '$status' in the fresh system" >&2; exit 1; }
for path in /usr/share/doc/zepa-game/copyright /usr/share/man/man6/zepa-game.6.gz; do
    [ -f "$root$path" ] || { echo "the fresh system lacks $path" >&2; exit 1; }
done
# The Recommends must be installable there too (apt left it out, as mmdebstrap installs no
# Recommends, so the game below runs on its Depends alone).
chroot "$root" apt-get install --simulate --no-install-recommends qt6-wayland >/dev/null ||
    { echo "the Recommends qt6-wayland cannot be installed in the fresh system" >&2; exit 1; }

# The command of the menu entry, run as an ordinary user with nothing of this machine's
# environment but the display.
command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app.desktop")
echo "starting '$command' in the fresh system on $DISPLAY"
# shellcheck disable=SC2086 # the entry's command line is split as a launcher splits it
timeout "$seconds" chroot --userspec=65534:65534 "$root" \
    env -i DISPLAY="$DISPLAY" HOME=/tmp LANG=C.UTF-8 $command &
game=$!
shown=no
while kill -0 "$game" 2>/dev/null; do
    if xdotool search --onlyvisible --name '^ZEPA GAME $' >/dev/null 2>&1; then
        shown=yes
        break
    fi
    sleep 0.2
done
status=0
wait "$game" || status=$?
[ "$shown" = yes ] || { echo "the installed game showed no window (status $status)" >&2; exit 1; }
[ "$status" -eq 124 ] || { echo "the installed game exited with status $status" >&2; exit 1; }
echo "the installed game showed its window and was still running after $seconds seconds"
