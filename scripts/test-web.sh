#!/usr/bin/env bash
# Installs what is missing, builds the web page and plays its scenarios in Chromium, Firefox ESR
# and WebKitGTK (ctest labels e2e-chromium, e2e-firefox, e2e-webkit); test-web.sh ENGINE... runs
# only those engines.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web-test
# playwright-core and selenium-webdriver 4.46 need Node.js 20; Debian 12's own is 18.
node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)' ||
    { echo "The browser tests need Node.js 20 or later, not $(node --version)" >&2; exit 1; }
scripts/build-web.sh build-web-test "$PWD/build-web-test/site" -DBUILD_TESTING=ON
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=(chromium firefox webkit)
command -v WebKitWebDriver >/dev/null || { engines=("${engines[@]/webkit/}"); echo "WebKitWebDriver missing: WebKit left out"; }
labels="$(printf 'e2e-%s|' ${engines[@]})"
status=0
ctest --test-dir build-web-test -L "^(${labels%|})\$" -V -O build-web-test/e2e.log || status=$?
# Each engine's run closes with its own count of scenarios; these add them up.
sed -E 's/^[0-9]+: //' build-web-test/e2e.log | grep -hE '^[0-9]+ passed, [0-9]+ failed' |
    awk '{ p += $1; f += $3; s += $5 } END { printf "%d passed, %d failed%s\n", p, f, s ? ", " s " skipped" : "" }'
exit "$status"
