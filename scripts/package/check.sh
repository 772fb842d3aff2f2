#!/usr/bin/env bash
# Checks the built packages in build-pkg/ as the archive would: blhc on the build log, the fields and files a desktop relies on against what `cmake --install` installs, the menu entry, the metainfo, a software centre catalog composed from the package, and lintian with no error or warning.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A step of scripts/package.sh, run on the system the package check runs on (which
# scripts/deps.sh test gives its tools) while the other steps run in their fresh systems.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-pkg
. scripts/package/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# blhc reads the log for every compiler and linker call without Debian's hardening flags. It runs
# as on Debian's build logs (--debian: the compiler makes position-independent executables
# itself) and is told the architecture, which only sbuild's logs name.
blhc --debian --arch="$arch" --line-numbers "$build_log"
echo "== blhc: every compiler and linker call in the build log has the hardening flags"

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
