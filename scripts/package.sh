#!/usr/bin/env bash
# Builds the game's Debian source and binary packages in a fresh minimal system from the Build-Depends alone, builds them again with reprotest, checks them and the build log, runs their autopkgtests against the installed package and installs and purges them with piuparts, each step in a fresh system of its own; the packages land in build-pkg/.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/package.sh               for this machine's Debian release (12, 13 or unstable), as root or via sudo
#   scripts/package.sh --no-rebuild  the same but for the second build that reprotest compares
#   scripts/package.sh --systems-only [--no-rebuild]   only makes and keeps the steps' systems
#
# Each step is a script of scripts/package/, and each fresh system gets what its step needs from
# scripts/deps.sh (scripts/fresh-debian.sh --ready). debian/README.source says what is checked,
# and why this way.
set -euo pipefail
cd "$(dirname "$0")/.."
rebuild=yes
systems_only=no
for option in "$@"; do
    case "$option" in
    --no-rebuild) rebuild=no ;;
    --systems-only) systems_only=yes ;;
    *) echo "usage: $0 [--systems-only] [--no-rebuild]" >&2; exit 2 ;;
    esac
done

scripts/deps.sh test
# The steps that need the built packages, each named as its script and as the set of
# scripts/deps.sh its system is readied by; the build's own is build.
later=(autopkgtest piuparts)
[ "$rebuild" = no ] || later=(rebuild "${later[@]}")
if [ "$systems_only" = yes ]; then
    for step in build "${later[@]}"; do
        scripts/fresh-debian.sh --ready "$step" here
    done
    exit 0
fi
release=$(. /etc/os-release && echo "$PRETTY_NAME")
out=build-pkg
rm -rf "$out" && mkdir "$out"
. scripts/package/common.sh

logs=$(mktemp -d)
declare -A running=()
fail() { echo "$*" >&2; exit 1; }
# A failed build or check tells the waiting steps so, and they end by themselves, unmounting
# what they mounted.
finish() {
    status=$?
    if [ ${#running[@]} -gt 0 ]; then
        [ -e "$out/.built" ] || touch "$out/.not-built"
        wait "${running[@]}" 2>/dev/null || true
    fi
    rm -rf "$logs"
    exit "$status"
}
trap finish EXIT

# The steps that need the built packages start with it, each in a fresh system readied by
# scripts/deps.sh STEP (mostly unpacking, or installing on one core the first time) while the
# package builds in another (compiling, on all), and wait there for the packages. Their output
# is shown when they are done.
start=$SECONDS
for step in "${later[@]}"; do
    scripts/fresh-debian.sh --out "$out" --ready "$step" here -- "scripts/package/$step.sh" >"$logs/$step.log" 2>&1 &
    running[$step]=$!
done

echo "== dpkg-buildpackage in a fresh minimal system of $release"
scripts/fresh-debian.sh --out "$out" --ready build here -- scripts/package/build.sh
[ -f "$deb" ] && [ -f "$changes" ] || fail "dpkg-buildpackage made no $deb and $changes"
echo "== built $(cd "$out" && echo zepa-game_*) in $((SECONDS - start)) s"
scripts/package/check.sh
echo "== the packages checked, $((SECONDS - start)) s after the systems were begun"

# Each step's output once it is done; piuparts's only where it failed, its passes otherwise.
for step in "${later[@]}"; do
    echo "== $step in a fresh minimal system of $release"
    status=0
    wait "${running[$step]}" || status=$?
    unset "running[$step]"
    if [ "$step" != piuparts ] || [ "$status" -ne 0 ]; then
        cat "$logs/$step.log"
    else
        grep '^== \|INFO: PASS: ' "$logs/$step.log" || true
    fi
    [ "$status" -eq 0 ] || fail "$step failed (status $status)"
    echo "== $step passed, $((SECONDS - start)) s after the systems were begun"
done
echo "== $deb is fine"
