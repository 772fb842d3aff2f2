# What the package check's steps share: the packages' names, and how a step that needs the built packages waits for them; each step's script sources it.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The steps run side by side, each in a fresh system of its own (scripts/package.sh), and meet in
# one folder, /out in the fresh systems and build-pkg/ outside them, given to this file's caller
# as $out. The build step leaves .built there once the packages are in it, and the package check
# leaves .not-built there when the build failed.
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb="$out/zepa-game_${version}_$arch.deb"
dsc="$out/zepa-game_$version.dsc"
changes="$out/zepa-game_${version}_$arch.changes"
build_log="$out/zepa-game_${version}_$arch.build"

# Returns once the packages are built, and fails the step if they will not be.
wait_for_packages() {
    until [ -e "$out/.built" ]; do
        [ ! -e "$out/.not-built" ] || { echo "the package was not built" >&2; exit 1; }
        sleep 1
    done
}
