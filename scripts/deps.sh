#!/usr/bin/env bash
# Installs the Debian packages that playing (deps.sh play), building and testing the core alone (deps.sh core), testing (deps.sh test), running the end-to-end tests by hand (deps.sh e2e), building, serving (deps.sh web) and testing the web page (deps.sh web-test) or each of the package check's systems (build, rebuild, autopkgtest, piuparts, cross ARCH) needs, where missing.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/.."

# qt6-wayland: Qt's platform plugin for a native Wayland session; without it Qt falls back to X11
# through Xwayland. pkg-config and libwayland-dev: the game asks a Wayland compositor whether it
# draws window frames, which keeps Qt from loading OpenGL there (without them the game builds
# without that question). gettext, po4a and appstream's ITS rules merge po/'s translations into
# the menu entry, the metainfo and the manual page.
play=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-wayland libwayland-dev libgl-dev
    fonts-ipafont-gothic fonts-dejavu-core gettext po4a appstream)
# The core alone, without Qt: what building it and its tests takes (scripts/test.sh builds it so in a
# fresh minimal system).
core=(g++ cmake ninja-build libgtest-dev)
# The test run leaves building and running the end-to-end tests to the package check, so what it
# installs is what builds and checks everything else. The package check runs lintian, composes a
# software centre catalog from the package (appstream-compose; jxlinfo, from libjxl-tools, reads
# the icons that AppStream 1.2 caches as JPEG XL), reads the build's log with blhc, and builds
# and tests the package in fresh minimal systems made by mmdebstrap, from a copy of the checkout
# that git lists; CI tests the other Debian releases in one too. reuse checks that every file
# states its license. A build with the end-to-end tests (the default) needs AT-SPI's, xcb's and
# Xlib's libraries, and bench/'s window probe the last two; bench/run.sh times with hyperfine on
# a private Xvfb (xvfb-run, xauth), counts instructions with valgrind's callgrind and reads
# hyperfine's and Google Benchmark's JSON with jq.
test=("${play[@]}" libgtest-dev libbenchmark-dev libxcb1-dev libx11-dev libatspi2.0-dev
    hyperfine jq xvfb xauth valgrind
    desktop-file-utils appstream-compose libjxl-tools reuse dpkg-dev file lintian blhc mmdebstrap git)
# Running the end-to-end tests by hand (tests/README.md) takes the real display servers they
# reach: Xvfb alone and under openbox, a headless sway (grim for screenshots, wtype for keys, a
# virtual-pointer helper built against libwayland-dev), and two compositors that leave window
# frames to the program, nested on Xvfb: GNOME's mutter (on a session bus of its own, from
# dbus-daemon) and weston. KDE Plasma's KWin runs nested on Xvfb too, drawing frames with its
# Breeze decoration; Debian 13's KWin takes a display scale only from KDE's display tool,
# kscreen-doctor (libkscreen-bin), where Debian 12's takes it on its command line. What a screen
# reader meets is read over AT-SPI, as Orca reads it: at-spi2-core's bus launcher and registry on
# a session bus of the test's own. Orca itself speaks, through speech-dispatcher and espeak-ng
# into a PulseAudio sink that plays nowhere. The package's autopkgtest installs the same
# (debian/tests/control).
e2e=("${test[@]}" xdotool x11-utils openbox wmctrl
    sway grim wtype weston mutter kwin-wayland kwin-common kwin-style-breeze
    dbus-daemon at-spi2-core orca speech-dispatcher-espeak-ng pulseaudio)

# The web page: emscripten compiles the core and its front end; fonttools with brotli makes the
# title's web font from IPA P Gothic; Python's http.server serves the folder. Its tests drive
# Debian's Chromium, Firefox ESR and WebKitGTK (whose WebKitWebDriver runs its MiniBrowser on
# Xvfb) from Node.js, with the npm packages pinned in tests/web/package-lock.json.
web=(emscripten cmake ninja-build python3 fonts-ipafont-gothic fonttools python3-brotli)
web_test=("${web[@]}" chromium firefox-esr xvfb)
# A Node.js of the machine's own (not Debian's) serves as well.
command -v node >/dev/null && command -v npm >/dev/null || web_test+=(nodejs npm)
# Unstable has no webkit2gtk-driver at the time of writing; there WebKit goes untested.
case "$(. /etc/os-release && echo "$VERSION_CODENAME")" in
bookworm | trixie) web_test+=(webkit2gtk-driver) ;;
esac

[ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = bookworm ] || e2e+=(libkscreen-bin)
# GNOME 49 took mutter's nested mode away: after Debian 13, GNOME is tested as GNOME Shell,
# headless, with PipeWire for the screen cast its remote desktop input places the pointer in.
case "$(. /etc/os-release && echo "$VERSION_CODENAME")" in
bookworm | trixie) ;;
*) e2e+=(gnome-shell pipewire-bin) ;;
esac

# The package check's systems (scripts/package.sh), each a fresh minimal one given only what its
# step needs. The package builds with build-essential and the source's Build-Depends alone, so a
# missing Build-Depends fails it; reprotest builds it again with those and its own tools. The
# autopkgtest's system gets the tests' Depends beforehand (autopkgtest would install them, and
# then finds them there; it picks among alternatives itself). piuparts makes its own systems.
# A cross build (scripts/cross-build.sh) takes the architecture's cross compiler, its
# Build-Depends for that architecture, and qemu-user to run its tests where this machine's
# kernel cannot.
build=(build-essential)
rebuild=(build-essential reprotest diffoscope-minimal sudo locales)
autopkgtest=(autopkgtest dpkg-dev)
piuparts=(piuparts dpkg-dev)

# What a set takes beyond its packages: the Build-Depends of the source in the current folder,
# and for which architecture.
build_depends=no
arch=
case "${1:-test}" in
play) wanted=("${play[@]}") ;;
core) wanted=("${core[@]}") ;;
test) wanted=("${test[@]}") ;;
e2e) wanted=("${e2e[@]}") ;;
web) wanted=("${web[@]}") ;;
web-test) wanted=("${web_test[@]}") ;;
build) wanted=("${build[@]}") build_depends=yes ;;
rebuild) wanted=("${rebuild[@]}") build_depends=yes ;;
autopkgtest)
    mapfile -t tests_depend < <(sed -n '/^Depends:/,/^[^ ]/{/^ /p}' debian/tests/control |
        tr -d ' ,' | grep -vx '@' | grep -v '|')
    wanted=("${autopkgtest[@]}" "${tests_depend[@]}")
    ;;
piuparts) wanted=("${piuparts[@]}") ;;
cross)
    [ $# -eq 2 ] || { echo "usage: $0 cross ARCH" >&2; exit 2; }
    arch=$2
    wanted=("crossbuild-essential-$arch" qemu-user) build_depends=yes
    ;;
*) echo "usage: $0 play|core|test|e2e|web|web-test|build|rebuild|autopkgtest|piuparts|cross ARCH" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends)
updated=no
update() { [ "$updated" = yes ] || "${sudo[@]}" apt-get update -q; updated=yes; }

if [ -n "$arch" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${sudo[@]}" dpkg --add-architecture "$arch"
    update
fi
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    update
    "${apt[@]}" install "${missing[@]}"
fi
# dpkg-checkbuilddeps (build-essential brings it) says whether the Build-Depends are met.
if [ "$build_depends" = yes ] && ! dpkg-checkbuilddeps ${arch:+-a "$arch"} >/dev/null 2>&1; then
    echo "Installing the Build-Depends${arch:+ for $arch}"
    update
    "${apt[@]}" build-dep ${arch:+-a "$arch"} ./
fi
