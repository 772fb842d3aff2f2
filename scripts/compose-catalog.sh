#!/usr/bin/env bash
# Composes a software centre catalog from an installed tree, as distributions build theirs with appstreamcli compose, and checks that the game's entry carries its icons, license and developer.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/compose-catalog.sh TREE    (TREE holds usr/share/..., as a package unpacks)
#
# The catalog is composed twice: with whatever image loaders this system has, and as a builder
# that cannot read SVG composes it (a minimal Debian 13 lacks librsvg2-common, gdk-pixbuf's SVG
# loader). Such a builder drops the whole entry when a size it needs has no PNG, so both must give
# the same entry. (AppStream 1.2 renders SVG with librsvg itself, so there both always can.)
set -euo pipefail
[ $# -eq 1 ] && [ -d "$1/usr/share" ] || { echo "usage: $0 TREE" >&2; exit 2; }
tree=$(realpath "$1")
app=io.github.zepagame.ZepaGame
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "catalog ($1): $2" >&2; exit 1; }

# An image's size in pixels, WxH, by what the file holds rather than by its name: AppStream 1.0
# and older cache icons as PNG, 1.2 as JPEG XL. Nothing for a file that is neither.
pixels() {
    local what
    what=$(file -b "$1" 2>/dev/null) || return 0
    case "$what" in
    'PNG image data, '*) sed -E 's/^PNG image data, ([0-9]+) x ([0-9]+),.*/\1x\2/' <<<"$what" ;;
    'JPEG XL '*) jxlinfo "$1" 2>/dev/null | sed -nE '1s/^JPEG XL image, ([0-9]+)x([0-9]+),.*/\1x\2/p' ;;
    esac
}

check() {
    local name=$1 result=$work/result-$1
    shift
    # Errors and warnings fail, but for the missing homepage: the game has none to name (see
    # validate-metainfo.sh). Infos do not: each AppStream notes the tag that only the other reads.
    "$@" appstreamcli compose --no-net --origin=zepa --print-report=short \
        --result-root="$result" "$tree" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; fail "$name" "appstreamcli compose failed"; }
    if grep -E '^ *[EW]: ' "$work/$name.log" | grep -v 'url-homepage-missing'; then
        cat "$work/$name.log"
        fail "$name" "compose reported errors or warnings"
    fi
    # Where the catalog lands differs between releases (swcatalog/ or app-info/).
    local xml
    xml=$(find "$result" -name 'zepa.xml.gz' | head -n1)
    [ -n "$xml" ] || fail "$name" "no catalog was written"
    zcat "$xml" >"$work/$name.xml"
    grep -q "<id>$app</id>" "$work/$name.xml" || fail "$name" "the game is not in the catalog"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$work/$name.xml" ||
        fail "$name" "the entry has no license"
    # 1.0 keeps <developer><name>, 0.16 <developer_name>; either way the name is there.
    grep -Eq '<developer_name>Tovrel</developer_name>|<name>Tovrel</name>' "$work/$name.xml" ||
        fail "$name" "the entry names no developer"
    local size scale
    for size in 64 128; do
        for scale in 1 2; do
            local attributes="width=\"$size\" height=\"$size\""
            local folder=${size}x${size}
            if [ "$scale" = 2 ]; then
                attributes+=" scale=\"2\""
                folder+=@2
            fi
            local icon
            icon=$(sed -n "s|.*<icon type=\"cached\" $attributes>\([^<]*\)</icon>.*|\1|p" "$work/$name.xml")
            [ -n "$icon" ] || fail "$name" "the entry has no cached icon of $folder"
            [ "$(pixels "$(dirname "$xml")/../icons/zepa/$folder/$icon")" = $((size * scale))x$((size * scale)) ] ||
                fail "$name" "no $folder icon of $((size * scale)) px was cached"
        done
    done
    echo "== catalog ($name): the entry has its icons at 64 and 128 px at scales 1 and 2, its license and its developer"
}

check with-this-systems-loaders env
# gdk-pixbuf reads PNG by itself and every other format through the loaders its module file
# lists: an empty list leaves PNG alone.
touch "$work/no-loaders"
check without-an-svg-loader env GDK_PIXBUF_MODULE_FILE="$work/no-loaders"
