#!/usr/bin/env bash
# Installs the package from /out with its Depends into a minimal system of this release, removes and purges it with piuparts, which fails if anything it left behind or changed remains; run in a fresh system with piuparts (scripts/deps.sh piuparts).
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A step of scripts/package.sh, made ready while the package builds. piuparts cannot test an
# upgrade: the archive does not know the package.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=/out
. scripts/package/common.sh
# The minimal system is the one this system was made from (scripts/fresh-debian.sh), with the
# same apt sources. The release as apt names it (unstable's os-release names the next release);
# its -security and -updates suites sort after it.
release=$(apt-get indextargets --format '$(RELEASE)' | sort | head -n 1)
gzip --fast --stdout "$FRESH_DEBIAN_MINIMAL" >/tmp/base.tar.gz
wait_for_packages
piuparts --basetgz /tmp/base.tar.gz --keep-sources-list --distribution "$release" "$deb"
