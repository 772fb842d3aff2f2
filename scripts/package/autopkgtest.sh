#!/usr/bin/env bash
# Runs the package's autopkgtests (debian/tests/) with autopkgtest's null server in this fresh system, which has their Depends already (scripts/deps.sh autopkgtest): it installs the package from /out and whatever else a test's Depends names, and runs the tests against it.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A step of scripts/package.sh, made ready while the package builds.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=/out
. scripts/package/common.sh
wait_for_packages
# The tests start desktops and Orca. Orca refuses to start beside another Orca on the machine,
# which it finds even in another fresh system (they see the same processes), so the tests of
# systems side by side take turns, by a lock in the folder that every fresh system shares.
lock="$FRESH_DEBIAN_SHARED/end-to-end-tests.lock"
waited=$SECONDS
exec 9>"$lock"
flock 9
echo "== the end-to-end tests' turn came after $((SECONDS - waited)) s"
autopkgtest --output-dir /tmp/autopkgtest "$deb" "$dsc" -- null
