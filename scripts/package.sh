#!/usr/bin/env bash
# Builds the game's Debian source and binary packages with dpkg-buildpackage in a fresh minimal system from the Build-Depends alone, checks them and the build log with lintian and blhc, runs their autopkgtests against the installed package in another fresh system, and installs and purges them with piuparts in a third; the packages land in build-pkg/.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/package.sh               for this machine's Debian release (12, 13 or unstable), as root or via sudo
#   scripts/package.sh --no-rebuild  the same but for the second build that reprotest compares
#
# The systems are made by scripts/fresh-debian.sh, and the script runs itself in there
# (--build-here, --test-here, --piuparts-here). debian/README.source says what is checked, and why this way.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the fresh systems hold: the essential packages, apt, and what each step installs there.
in_fresh_system() {
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "$@" >/dev/null
}

case "${1:-}" in
--build-here)
    rebuild=${2:-yes}
    # build-essential and the Build-Depends, nothing else: a missing Build-Depends fails here.
    in_fresh_system build-essential
    apt-get build-dep -y -q -o APT::Install-Recommends=false ./ >/dev/null
    # dpkg-buildpackage writes the packages beside the source folder, which it wants named as
    # Debian names it.
    version=$(dpkg-parsechangelog -S Version)
    mkdir /build
    cp -a . "/build/zepa-game-$version"
    # The build runs the tests that need no display server (debian/rules); blhc then reads the
    # log for every compiler and linker call without Debian's hardening flags. It runs as on
    # Debian's build logs (--debian: the compiler makes position-independent executables itself)
    # and is told the architecture, which only sbuild's logs name.
    log=/out/zepa-game_${version}_$(dpkg --print-architecture).build
    (cd "/build/zepa-game-$version" && dpkg-buildpackage -us -uc) 2>&1 | tee "$log"
    cp /build/zepa-game_* /build/zepa-game-dbgsym_* /out/
    # Once this system is done building, the autopkgtests and piuparts begin: they run while the
    # packages are checked outside it, not after.
    done_building() { touch /out/.built; exit 0; }
    in_fresh_system blhc
    blhc --debian --arch="$(dpkg --print-architecture)" --line-numbers "$log"
    echo "== blhc: every compiler and linker call in the build log has the hardening flags"
    [ "$rebuild" = yes ] || done_building
    # reprotest builds the binary packages once more from the clean source, with everything
    # around the build that it could pick up changed, and fails with diffoscope's report unless
    # each .deb is the same byte for byte (the time comes from the changelog either way). The
    # tests ran in the first build; this one skips them under the nocheck profile, which must
    # not change the packages either, so it checks that too.
    in_fresh_system reprotest diffoscope-minimal sudo locales
    echo "fr_CH.UTF-8 UTF-8" >/etc/locale.gen
    locale-gen >/dev/null
    useradd --create-home other-builder
    # sudo looks up the host's name, and the build's made-up one, in /etc/hosts.
    echo "127.0.1.1 $(hostname) reprotest-capture-hostname" >>/etc/hosts
    # Debian 12's reprotest calls `sudo -h localhost`, which its sudo refuses unless listing
    # rights (Debian 13's reprotest no longer passes -h). In this throwaway system a sudo that
    # drops the two words goes first on sudo's own search path.
    if ! sudo -h localhost true 2>/dev/null; then
        printf '#!/bin/sh\n[ "$1 $2" = "-h localhost" ] && shift 2\nexec /usr/bin/sudo "$@"\n' \
            >/usr/local/bin/sudo
        chmod +x /usr/local/bin/sudo
    fi
    mkdir -p /build/first/source-root
    cp /build/*.deb /build/first/
    echo "== the packages built again, everything around the build changed"
    reprotest --control-build /build/first \
        --variations=-all,+build_path,+umask,+user_group,+timezone,+locales,+num_cpus,+domain_host \
        --vary=user_group.available+=other-builder:other-builder,domain_host.use_sudo=1 \
        --vary=locales.locale=fr_CH.UTF-8 \
        -c 'DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck" dpkg-buildpackage -b -us -uc -Pnocheck' \
        . '../*.deb' -- null
    done_building
    ;;
--test-here)
    # Made while the package builds in the other system: the tests' own Depends go in first
    # (autopkgtest would install them, and now finds them there; it picks among alternatives
    # itself), then it waits for the package.
    mapfile -t test_depends < <(sed -n '/^Depends:/,/^[^ ]/{/^ /p}' debian/tests/control | tr -d ' ,' | grep -vx '@' | grep -v '|')
    in_fresh_system autopkgtest dpkg-dev "${test_depends[@]}"
    echo "== the tests' Depends installed in $SECONDS s; waiting for the package"
    until [ -e /out/.built ]; do [ ! -e /out/.not-built ] || exit 1; sleep 1; done
    # autopkgtest with its null server runs the tests in this system, after installing the
    # package and whatever else each test's Depends names with apt.
    version=$(dpkg-parsechangelog -S Version)
    autopkgtest --output-dir /tmp/autopkgtest "/out/zepa-game_${version}_$(dpkg --print-architecture).deb" \
        "/out/zepa-game_${version}.dsc" -- null
    exit 0
    ;;
--piuparts-here)
    # Made while the package builds: piuparts starts from a minimal system of this release with
    # the same apt sources, installs the package with its Depends, removes and purges it, and
    # fails if anything it left behind, or anything it changed, remains.
    in_fresh_system piuparts dpkg-dev
    # The release as apt names it (unstable's os-release names the next release); its -security
    # and -updates suites sort after it. The minimal system is the one this system was made from,
    # which scripts/fresh-debian.sh leaves in it.
    release=$(apt-get indextargets --format '$(RELEASE)' | sort | head -n 1)
    gzip --fast --stdout "/var/cache/fresh-debian/$release.tar" >/tmp/base.tar.gz
    until [ -e /out/.built ]; do [ ! -e /out/.not-built ] || exit 1; sleep 1; done
    version=$(dpkg-parsechangelog -S Version)
    piuparts --basetgz /tmp/base.tar.gz --keep-sources-list --distribution "$release" \
        "/out/zepa-game_${version}_$(dpkg --print-architecture).deb"
    exit 0
    ;;
"") rebuild=yes ;;
--no-rebuild) rebuild=no ;;
*) echo "usage: $0 [--no-rebuild]" >&2; exit 2 ;;
esac

scripts/deps.sh test
release=$(. /etc/os-release && echo "$PRETTY_NAME")
out=build-pkg
rm -rf "$out" && mkdir "$out"

work=$(mktemp -d)
tester=
purger=
fail() { echo "$*" >&2; exit 1; }
# A failed build or check tells the waiting systems so, and they end by themselves, unmounting
# what they mounted.
finish() {
    status=$?
    if [ -n "$tester$purger" ]; then
        [ -e "$out/.built" ] || touch "$out/.not-built"
        wait $tester $purger 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT

# The systems for the autopkgtests and for piuparts are made and given what they need (mostly
# unpacking, on one core) while the package builds in another (compiling, on all): a few minutes
# fewer than one after the other. Their output is shown when they are done.
start=$SECONDS
scripts/fresh-debian.sh --out "$out" here -- scripts/package.sh --test-here >"$work/autopkgtest.log" 2>&1 &
tester=$!
scripts/fresh-debian.sh --out "$out" here -- scripts/package.sh --piuparts-here >"$work/piuparts.log" 2>&1 &
purger=$!

echo "== dpkg-buildpackage in a fresh minimal system of $release"
scripts/fresh-debian.sh --out "$out" here -- scripts/package.sh --build-here "$rebuild"
version=$(dpkg-parsechangelog -S Version)
deb="$out/zepa-game_${version}_$(dpkg --print-architecture).deb"
changes="$out/zepa-game_${version}_$(dpkg --print-architecture).changes"
[ -f "$deb" ] && [ -f "$changes" ] || fail "dpkg-buildpackage made no $deb and $changes"
echo "== built $(cd "$out" && echo zepa-game_*) in $((SECONDS - start)) s"

# The fields and files a desktop relies on; everything else is lintian's.
echo "== $deb"
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in section games"
depends=$(dpkg-deb -f "$deb" Depends)
# Debian 13 renamed Qt's core library package in the 64-bit time_t transition (libqt6core6t64).
for needed in libqt6widgets6 libqt6gui6 'libqt6core6(t64)?' fonts-ipafont-gothic; do
    grep -qE -- "(^|[ ,])$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is not qt6-wayland: $recommends"
# The files of cmake/installed-files.txt, which the build's Install.TreeLayout test holds
# `cmake --install` to, under /usr with the executable in /usr/games and a LANGUAGE folder for
# each po/LANGUAGE.po, and nothing else.
app=io.github.zepagame.ZepaGame
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
listed=$(grep -v '^#' cmake/installed-files.txt)
{
    grep -v /LANGUAGE/ <<<"$listed"
    for po in po/*.po; do grep /LANGUAGE/ <<<"$listed" | sed "s|/LANGUAGE/|/$(basename "$po" .po)/|"; done
} | sed 's|^BINDIR/|games/|; s|^|usr/|' | sort | diff -u - "$work/files" ||
    fail "the package's files differ from the installed tree's (- missing, + unexpected)"
dpkg-deb -x "$deb" "$work/stage"
desktop="$work/stage/usr/share/applications/$app.desktop"
grep -qx "Exec=/usr/games/zepa-game" "$desktop" || fail "the menu entry does not start /usr/games/zepa-game"
desktop-file-validate "$desktop"
scripts/validate-metainfo.sh validate-tree "$work/stage"
scripts/compose-catalog.sh "$work/stage"

# No errors or warnings; debian/README.source says why each info tag shows and why the metadata
# validation of Debian 13 and later is left to validate-metainfo.sh, above. Debian 12's lintian
# has no such tag, and refuses to suppress one it does not know. The source declares the Policy
# that unstable's lintian expects, and a stable release's lintian (os-release gives a VERSION_ID
# there) knows none newer than its own release's.
echo "== lintian"
kept=()
lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1 &&
    kept+=(appstream-metadata-validation-failed)
[ -z "$(. /etc/os-release && echo "${VERSION_ID:-}")" ] || kept+=(newer-standards-version)
tags=$(IFS=,; echo "${kept[*]}")
lintian --fail-on error,warning --display-info ${tags:+--suppress-tags "$tags"} "$changes"

echo "== autopkgtest against the installed package in a fresh minimal system of $release"
status=0
wait "$tester" || status=$?
tester=
cat "$work/autopkgtest.log"
[ "$status" -eq 0 ] || fail "autopkgtest failed (status $status)"
echo "== autopkgtest passed, $((SECONDS - start)) s after the systems were begun"

echo "== piuparts in a fresh minimal system of $release"
status=0
wait "$purger" || status=$?
purger=
if [ "$status" -ne 0 ]; then
    cat "$work/piuparts.log"
    fail "piuparts failed (status $status)"
fi
grep 'INFO: PASS: ' "$work/piuparts.log" || true
echo "== piuparts passed, $((SECONDS - start)) s after the systems were begun"
echo "== $deb is fine"
