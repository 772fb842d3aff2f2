#!/usr/bin/env bash
# Makes a release: sets the version, writes the release notes into the Debian changelog and the software centre's metadata, dates the manual page, brings the translations' templates up to date, runs every test, then commits and tags.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/release.sh VERSION <NOTES   one change a player would notice per line of NOTES
#
# docs/releasing.md says when and why. The version lives in CMakeLists.txt alone; the changelog,
# the metainfo's newest release and the manual page repeat it, and the Release.VersionsAgree test
# holds them to it.
set -euo pipefail
cd "$(dirname "$0")/.."

version=${1:-}
[[ "$version" =~ ^[0-9]+(\.[0-9]+)+$ ]] || { echo "usage: $0 VERSION <NOTES (VERSION such as 1.0.1)" >&2; exit 2; }
[ -z "$(git status --porcelain)" ] || { echo "$0: commit or stash your changes first" >&2; exit 1; }
! git rev-parse -q --verify "refs/tags/v$version" >/dev/null || { echo "$0: v$version exists" >&2; exit 1; }
mapfile -t notes < <(grep -v '^[[:space:]]*$' || true)
[ ${#notes[@]} -gt 0 ] || { echo "$0: no release notes on standard input" >&2; exit 2; }

day=$(date -u +%Y-%m-%d)
metainfo=$(ls data/*.metainfo.xml*)
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)

sed -i "s/^\(project(zepa-game VERSION \)[0-9.]*/\1$version/" CMakeLists.txt

{
    echo "zepa-game ($version) unstable; urgency=medium"
    echo
    printf '  * %s\n' "${notes[@]}"
    echo
    echo " -- $maintainer  $(date -u -R)"
    echo
    cat debian/changelog
} >debian/changelog.new
mv debian/changelog.new debian/changelog

# The newest release comes first; AppStream reads its notes as markup, so they are escaped.
items=
for note in "${notes[@]}"; do
    items+=$(printf '\n          <li>%s</li>' "$(sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' <<<"$note")")
done
release=$(printf '    <release version="%s" date="%s">\n      <description>\n        <ul>%s\n        </ul>\n      </description>\n    </release>' \
    "$version" "$day" "$items")
RELEASE=$release awk '{ print } /^  <releases>$/ { print ENVIRON["RELEASE"] }' "$metainfo" >"$metainfo.new"
mv "$metainfo.new" "$metainfo"

sed -i "s/^\.TH ZEPA-GAME 6 [^ ]* \"zepa-game [^\"]*\"/.TH ZEPA-GAME 6 $day \"zepa-game $version\"/" \
    data/zepa-game.6

# The po files get the new texts to translate (the notes and the manual page's title line).
scripts/deps.sh test
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target update-po
scripts/test.sh
git commit -q -a -m "Release $version" -m "$(printf -- '- %s\n' "${notes[@]}")"
git tag -a "v$version" -m "ZEPA GAME $version"
echo "Tagged v$version. Push the commit and the tag: git push --follow-tags"
