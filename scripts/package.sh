#!/usr/bin/env bash
# Builds the Debian package of the game in build-pkg/ and inspects it: control fields, file list, lintian, dependency resolution, and an install and start on a fresh minimal system.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# Built as dpkg-buildpackage would build it: Debian's hardening flags (bind-now included),
# the executable in /usr/games.
build="build-pkg"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZEPA_BUILD_BENCHMARKS=OFF \
    -DZEPA_INSTALL_BINDIR=games "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/zepa-game_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zepa-game_*.deb)
echo "== $deb"

echo "== control"
dpkg-deb -I "$deb"
echo "== files"
dpkg-deb -c "$deb"

work=$(mktemp -d)
xvfb=
cleanup() {
    set +e
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    # mmdebstrap builds the fresh system under $work and unmounts and removes it itself; should
    # it have been killed halfway, unmount what it left before removing anything.
    findmnt -rn -o TARGET | grep -F "$work/" | sort -r | while read -r mount; do
        "${sudo[@]}" umount -l "$mount"
    done
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The package's own fields and paths: it must be usable on a stock Debian 12 desktop.
stage="$work/stage"
dpkg-deb -x "$deb" "$stage"
app=io.github.zepagame.ZepaGame
[ "$(dpkg-deb -f "$deb" Package)" = zepa-game ] || { echo "wrong package name" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Section)" = games ] || { echo "not in section games" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
# Debian 13 renamed Qt's core library package in the 64-bit time_t transition (libqt6core6t64).
for needed in libqt6widgets6 libqt6gui6 'libqt6core6(t64)?' fonts-ipafont-gothic; do
    grep -qE -- "(^|[ ,])$needed( |,|$)" <<<"$depends" ||
        { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] ||
    { echo "Recommends is not qt6-wayland: $(dpkg-deb -f "$deb" Recommends)" >&2; exit 1; }
for path in usr/games/zepa-game usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$app.svg usr/share/man/man6/zepa-game.6.gz \
    usr/share/doc/zepa-game/copyright usr/share/doc/zepa-game/changelog.gz; do
    [ -f "$stage/$path" ] || { echo "missing from the package: /$path" >&2; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
    [ -f "$stage/usr/share/icons/hicolor/${size}x${size}/apps/$app.png" ] ||
        { echo "missing from the package: the ${size}x${size} icon" >&2; exit 1; }
done
grep -qx "Exec=/usr/games/zepa-game" "$stage/usr/share/applications/$app.desktop" ||
    { echo "the menu entry does not start /usr/games/zepa-game" >&2; exit 1; }
desktop-file-validate "$stage/usr/share/applications/$app.desktop"
scripts/validate-metainfo.sh validate-tree "$stage"
echo "== changelog"
dpkg-parsechangelog -l "$stage/usr/share/doc/zepa-game/changelog.gz" -S Version | grep -qx 1.0.0 ||
    { echo "the changelog has no entry for 1.0.0" >&2; exit 1; }
dpkg-parsechangelog -l "$stage/usr/share/doc/zepa-game/changelog.gz" | sed -n '1,/^Changes:/p'

# Debian's own checks of a binary package: no errors or warnings (info tags are shown).
# Debian 13's lintian validates the metadata itself (appstream-metadata-validation-failed) and
# knows no way to let the missing homepage through; validate-metainfo.sh checked the same files
# above, failing on every other finding, so that one tag is left to it. Debian 12's lintian has
# no such check, and refuses to suppress a tag it does not know.
echo "== lintian"
kept=()
lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1 &&
    kept=(--suppress-tags appstream-metadata-validation-failed)
lintian --fail-on error,warning --display-info "${kept[@]}" "$deb"

# apt must find every dependency: first on this system, then as if nothing at all were
# installed (an empty dpkg status), which needs the package lists of apt-get update.
echo "== apt-get install --simulate"
apt-get install --simulate "./$deb"
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
    echo "== apt-get install --simulate, on a system with nothing installed"
    : >"$work/empty-status"
    apt-get -o Dir::State::status="$work/empty-status" install --simulate "./$deb" >"$work/fresh.log"
    grep -E '^Inst (zepa-game|libqt6(core|gui|widgets)6(t64)?|fonts-ipafont-gothic|libc6|libstdc\+\+6) ' \
        "$work/fresh.log"
    echo "$(grep -c '^Inst ' "$work/fresh.log") packages in all would be installed"
else
    echo "== no apt package lists: skipping the simulation on an empty system"
fi

# The real thing: a fresh minimal system (mmdebstrap's minbase: the essential packages and apt)
# from this machine's apt sources, the package installed into it with apt and its Depends
# alone, and the installed game started there on an Xvfb of this machine, which the fresh
# system reaches through the X server's abstract socket.
echo "== install into a fresh minimal system"
mirrors=()
for sources in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && grep -q '^[^#[:space:]]' "$sources" && mirrors+=("$sources")
done
[ ${#mirrors[@]} -gt 0 ] || { echo "no apt sources configured on this machine" >&2; exit 1; }
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
start=$SECONDS
"${sudo[@]}" env TMPDIR="$work" DISPLAY="$display" mmdebstrap --variant=minbase \
    --include="$PWD/$deb" --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
    --customize-hook="$PWD/packaging/start-installed-game.sh" \
    "$suite" /dev/null "${mirrors[@]}"
echo "fresh $suite system made, package installed and game started in $((SECONDS - start)) s"
echo "== $deb is fine"
