#!/usr/bin/env bash
# Builds the Debian package of the game in build-pkg/ and inspects it: control fields, file list, layout, dependency resolution and a start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

build="build-pkg"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZEPA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/zepa-game_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zepa-game_*.deb)
echo "== $deb"

echo "== control"
dpkg-deb -I "$deb"
echo "== files"
dpkg-deb -c "$deb"

# The package's own fields and paths: it must be usable on a stock Debian 12 desktop.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
app=io.github.zepagame.ZepaGame
[ "$(dpkg-deb -f "$deb" Package)" = zepa-game ] || { echo "wrong package name" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-ipafont-gothic; do
    grep -qw -- "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done
for path in usr/bin/zepa-game usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$app.svg; do
    [ -f "$stage/$path" ] || { echo "missing from the package: /$path" >&2; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
    [ -f "$stage/usr/share/icons/hicolor/${size}x${size}/apps/$app.png" ] ||
        { echo "missing from the package: the ${size}x${size} icon" >&2; exit 1; }
done
desktop-file-validate "$stage/usr/share/applications/$app.desktop"
appstreamcli validate-tree --no-net "$stage"

# apt must find every dependency: first on this system, then as if nothing at all were
# installed (an empty dpkg status), which needs the package lists of apt-get update.
echo "== apt-get install --simulate"
apt-get install --simulate "./$deb"
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
    echo "== apt-get install --simulate, on a system with nothing installed"
    : >"$stage/empty-status"
    apt-get -o Dir::State::status="$stage/empty-status" install --simulate "./$deb" >"$stage/fresh.log"
    grep -E '^Inst (zepa-game|libqt6(core|gui|widgets)6|qt6-qpa-plugins|fonts-ipafont-gothic|libc6|libstdc\+\+6) ' \
        "$stage/fresh.log"
    echo "$(grep -c '^Inst ' "$stage/fresh.log") packages in all would be installed"
else
    echo "== no apt package lists: skipping the simulation on an empty system"
fi

# The packed executable starts and keeps running (timeout ends it: status 124).
if command -v xvfb-run >/dev/null; then
    echo "== start"
    status=0
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        timeout 5 "$stage/usr/bin/zepa-game" || status=$?
    [ "$status" -eq 124 ] || { echo "zepa-game exited with status $status" >&2; exit 1; }
    echo "zepa-game was still running after 5 seconds"
fi
echo "== $deb is fine"
