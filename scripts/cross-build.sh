#!/usr/bin/env bash
# Cross-builds the Debian package for other architectures, each in a fresh minimal Debian system, and runs its build-time tests there: under qemu-user where this machine's kernel cannot run the architecture's programs itself.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/cross-build.sh arm64 s390x    one architecture after the other, as root or via sudo
#   scripts/cross-build.sh i386           run by this machine's kernel, where it runs 32-bit programs
#   scripts/cross-build.sh --systems-only s390x   only makes and keeps the builds' fresh systems
#
# The base is Debian 13 whatever this machine runs, or unstable where the mirror lacks an
# architecture's Debian 13 updates (release_for, below). Each build's log and packages land in
# build-cross/ARCH/. debian/README.source says what is checked, and why this way.
set -euo pipefail
cd "$(dirname "$0")/.."

# The emulator that runs the architecture's programs, named as qemu-user names it.
qemu_for() {
    case "$1" in
    arm64) echo qemu-aarch64 ;;
    armhf | armel) echo qemu-arm ;;
    i386) echo qemu-i386 ;;
    ppc64el) echo qemu-ppc64le ;;
    riscv64 | s390x | mips64el) echo "qemu-$1" ;;
    *) echo "$0: no emulator known for $1" >&2; return 1 ;;
    esac
}

# A foreign architecture's libc must be the very version of the machine's, which for Debian 13
# comes from its security suite; the mirror serves none of that suite's s390x (nor ppc64el or
# armel) builds, nor Debian 12's, while unstable has them all.
release_for() {
    case "$1" in
    s390x | ppc64el | armel) echo sid ;;
    *) echo trixie ;;
    esac
}

# In a fresh system that has the cross compiler, the Build-Depends for the architecture and
# qemu-user (scripts/deps.sh cross ARCH).
if [ "${1:-}" = --here ]; then
    arch=$2
    # dpkg-buildpackage writes the packages beside the source folder, which it wants named as
    # Debian names it.
    version=$(dpkg-parsechangelog -S Version)
    mkdir /build
    cp -a . "/build/zepa-game-$version"
    # debhelper runs the tests of a cross build when told that the build can run the host's
    # programs; CMake then runs them, and lists each test program's tests, through the emulator
    # named in CMAKE_CROSSCOMPILING_EMULATOR. Where the kernel runs them itself (i386 here) none
    # is needed. Emulated, the fuzzer and the soak play a tenth of their events and rounds.
    export DEB_BUILD_OPTIONS="crossbuildcanrunhostbinaries parallel=$(nproc)"
    loader=$(dpkg -L "libc6:$arch" | grep -m1 '/ld[^/]*\.so[.0-9]*$')
    if "$loader" --version >/dev/null 2>&1; then
        echo "== this kernel runs $arch programs itself"
    else
        emulator=$(qemu_for "$arch")
        export CMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/$emulator ZEPA_RELIABILITY_SCALE=0.1
        echo "== $arch programs run under $emulator"
    fi
    status=0
    start=$SECONDS
    (cd "/build/zepa-game-$version" && dpkg-buildpackage -a "$arch" -b -us -uc) >/out/build.log 2>&1 ||
        status=$?
    echo "== dpkg-buildpackage -a $arch took $((SECONDS - start)) s; processor time in this system" \
        "(the shell's, then its children's, user and system):"
    times
    cp /build/zepa-game_* /build/zepa-game-dbgsym_* /out/ 2>/dev/null || true
    # The test summary, and the end of the log when the build failed.
    grep -E '^[0-9]+% tests passed|^Total Test time' /out/build.log || true
    [ "$status" -eq 0 ] || { tail -n 60 /out/build.log; exit "$status"; }
    exit 0
fi

systems_only=no
[ "${1:-}" != --systems-only ] || { systems_only=yes; shift; }
[ $# -gt 0 ] || { echo "usage: $0 [--systems-only] ARCH..." >&2; exit 2; }
for arch in "$@"; do
    qemu_for "$arch" >/dev/null
done
if [ "$systems_only" = yes ]; then
    for arch in "$@"; do
        scripts/fresh-debian.sh --ready "cross $arch" "$(release_for "$arch")"
    done
    exit 0
fi
failed=()
for arch in "$@"; do
    out=build-cross/$arch
    rm -rf "$out" && mkdir -p "$out"
    start=$SECONDS
    release=$(release_for "$arch")
    echo "== cross-building for $arch in a fresh minimal $release system"
    if scripts/fresh-debian.sh --out "$out" --ready "cross $arch" "$release" -- scripts/cross-build.sh --here "$arch"; then
        echo "== $arch: built and tested in $((SECONDS - start)) s ($out/build.log)"
    else
        echo "== $arch: FAILED after $((SECONDS - start)) s ($out/build.log)"
        failed+=("$arch")
    fi
done
[ ${#failed[@]} -eq 0 ] || { echo "cross builds failed: ${failed[*]}" >&2; exit 1; }
