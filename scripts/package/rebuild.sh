#!/usr/bin/env bash
# Builds the binary packages once more with reprotest, everything around the build that it could pick up changed, and fails with diffoscope's report unless each .deb in /out is the same byte for byte; in a fresh system with the Build-Depends and reprotest's tools (scripts/deps.sh rebuild).
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A step of scripts/package.sh, made ready while the first build runs. The time comes from the
# changelog either way. The tests ran in the first build; this one skips them under the nocheck
# profile, which must not change the packages either, so it checks that too.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=/out
. scripts/package/common.sh
echo "fr_CH.UTF-8 UTF-8" >/etc/locale.gen
locale-gen >/dev/null
useradd --create-home other-builder
# sudo looks up the host's name, and the build's made-up one, in /etc/hosts.
echo "127.0.1.1 $(hostname) reprotest-capture-hostname" >>/etc/hosts
# Debian 12's reprotest calls `sudo -h localhost`, which its sudo refuses unless listing
# rights (Debian 13's reprotest no longer passes -h). In this throwaway system a sudo that
# drops the two words goes first on sudo's own search path.
if ! sudo -h localhost true 2>/dev/null; then
    printf '#!/bin/sh\n[ "$1 $2" = "-h localhost" ] && shift 2\nexec /usr/bin/sudo "$@"\n' \
        >/usr/local/bin/sudo
    chmod +x /usr/local/bin/sudo
fi
wait_for_packages
mkdir -p /build/first/source-root
cp "$out"/zepa-game_*.deb "$out"/zepa-game-dbgsym_*.deb /build/first/
echo "== the packages built again, everything around the build changed"
reprotest --control-build /build/first \
    --variations=-all,+build_path,+umask,+user_group,+timezone,+locales,+num_cpus,+domain_host \
    --vary=user_group.available+=other-builder:other-builder,domain_host.use_sudo=1 \
    --vary=locales.locale=fr_CH.UTF-8 \
    -c 'DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck" dpkg-buildpackage -b -us -uc -Pnocheck' \
    . '../*.deb' -- null
