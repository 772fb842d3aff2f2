#!/usr/bin/env bash
# Builds the web page and holds it to its budgets (bench/web/budgets.mjs) in Chromium.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh web-test
scripts/build-web.sh build-web-bench "$PWD/build-web-bench/site" -DBUILD_TESTING=OFF
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
exec node bench/web/budgets.mjs "$PWD/build-web-bench/site"
