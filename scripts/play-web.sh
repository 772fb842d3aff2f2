#!/usr/bin/env bash
# Installs what is missing, builds the web page into build-web/ and serves it on 127.0.0.1.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web
scripts/build-web.sh build-web-cmake "$PWD/build-web" -DBUILD_TESTING=OFF
port="${ZEPA_WEB_PORT:-8446}"
echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
