#!/usr/bin/env bash
# Validates the game's AppStream metadata with appstreamcli (validate FILE or validate-tree DIR), failing on every error and warning but the one the game keeps on purpose.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/validate-metainfo.sh validate data/io.github.zepagame.ZepaGame.metainfo.xml
#   scripts/validate-metainfo.sh validate-tree STAGED_INSTALL_DIR
#
# The one kept: AppStream 1.0 (Debian 13) warns that the metadata names no homepage
# (url-homepage-missing), and the game has none to name. AppStream 0.16 (Debian 12) does not
# know that check and refuses to override a tag it does not know, so there the plain validation
# runs: it has nothing to let through.
set -euo pipefail
[ $# -eq 2 ] && { [ "$1" = validate ] || [ "$1" = validate-tree ]; } ||
    { echo "usage: $0 validate FILE | validate-tree DIR" >&2; exit 2; }
appstreamcli=${APPSTREAMCLI:-appstreamcli}
kept=--override=url-homepage-missing=info
status=0
output=$("$appstreamcli" "$1" --no-net "$kept" "$2" 2>&1) || status=$?
if grep -q "'url-homepage-missing' is not recognized" <<<"$output"; then
    exec "$appstreamcli" "$1" --no-net "$2"
fi
printf '%s\n' "$output"
exit "$status"
