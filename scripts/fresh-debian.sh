#!/usr/bin/env bash
# Runs a command on a copy of this checkout inside a fresh minimal Debian system of the given release (bookworm, trixie, sid, or here for this machine's own), made from this machine's Debian mirrors, as root.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/fresh-debian.sh trixie -- scripts/test.sh --no-sanitizers --no-rebuild
#   scripts/fresh-debian.sh sid -- scripts/test.sh --no-sanitizers
#   scripts/fresh-debian.sh --out build-pkg bookworm -- COMMAND   (build-pkg/ is /out in there)
#   scripts/fresh-debian.sh --ready test trixie -- COMMAND        (scripts/deps.sh test first, kept)
#   scripts/fresh-debian.sh --ready test trixie                   (kept for later, nothing run)
#
# The system is mmdebstrap's minbase (the essential packages and apt) and nothing else: whatever
# the command needs, the project's own scripts must install there. It gets /proc, /sys and the
# machine's /dev (with /dev/shm, which compositors share their buffers through), the machine's
# name servers, the folder of kept systems below, and the checkout as a clone would have it: its
# git folder and its files as git sees them (tracked and untracked, not ignored, so a build folder
# is not carried over), so that the command may run this script again in there. Everything is
# unmounted and removed at the end.
#
# --ready SET has scripts/deps.sh SET install what a step needs before the command runs, and keeps
# the system so made (below): the next system for that set starts from it, installing nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--out DIR] [--ready SET] RELEASE -- COMMAND [ARGS...] | --ready SET RELEASE" >&2; exit 2; }
out=
ready=
while [ $# -ge 2 ]; do
    case "$1" in
    --out) out=$(realpath "$2") ;;
    --ready) ready=$2 ;;
    *) break ;;
    esac
    shift 2
done
[ -z "$out" ] || [ -d "$out" ] || { echo "$0: no folder $out" >&2; exit 2; }
[[ "$ready" =~ ^[a-z0-9\ ]*$ ]] || usage
# With no command, the readied system is only made and kept, where it is not kept already.
keep_only=no
if [ $# -eq 1 ] && [ -n "$ready" ]; then
    keep_only=yes
elif [ $# -lt 3 ] || [ "$2" != -- ]; then
    usage
fi
release=$1
shift $(($# > 1 ? 2 : 1))
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
for tool in mmdebstrap git; do
    command -v "$tool" >/dev/null || { echo "$0 needs $tool (scripts/deps.sh test installs it)" >&2; exit 1; }
done

# This machine's Debian mirrors, for the same suites of the other release: bookworm-security
# becomes trixie-security, and so on. apt knows them whatever form its sources take. Unstable
# (sid) has no -updates or -security suite, and its os-release names the next release (forky),
# so a machine on unstable is known by apt's suite. The mirror may serve unstable as a snapshot
# whose Release file has expired; apt is told to take it anyway for that suite alone.
host=$(. /etc/os-release && echo "$VERSION_CODENAME")
targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' | sort -u)
knows() { awk -v suite="$1" '$2 == suite' <<<"$targets" | grep -q .; }
knows "$host" || { host=sid; knows sid || host=unstable; }
[ "$release" != here ] || release=$host
[ "$release" != unstable ] || release=sid
mapfile -t mirrors < <(awk -v host="$host" -v release="$release" '
        $2 == host || index($2, host "-") == 1 {
            suffix = substr($2, length(host) + 1)
            if (release == "sid")
                { if (suffix == "") print "deb [check-valid-until=no] " $1 " sid " $3 }
            else
                print "deb " $1 " " release suffix " " $3
        }' <<<"$targets" | sort -u)
[ ${#mirrors[@]} -gt 0 ] || { echo "apt knows no Debian mirror for $host on this machine" >&2; exit 1; }

work=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
root="$work/root"
# A folder of the machine's mounted in the system stays mounted until the system is unmounted,
# and rm would reach through it, so nothing is removed while anything is still mounted there.
cleanup() {
    set +e
    findmnt -rn -o TARGET | grep -F "$root/" | sort -r | while read -r mount; do
        "${sudo[@]}" umount -l "$mount"
    done
    if findmnt -rn -o TARGET | grep -qF "$root/"; then
        echo "$0: $root still has mounts; left in place" >&2
        return
    fi
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# Kept systems live in /var/cache/fresh-debian, which is the same folder in every system made
# here, so that a system made inside another (the package check's, inside a CI leg's) finds and
# keeps them too, and a lock there holds across all of them. Each is kept for as long as what it
# was made from stays the same, and made again from a minimal system once anything of that
# changes:
# - the minimal system, mmdebstrap's tarball, for as long as the mirror's Release files (which
#   name every package's version) stay the same;
# - a readied system (--ready SET), for as long as those stay the same and so do the lists it
#   installs from (scripts/deps.sh, debian/control for the Build-Depends, debian/tests/control
#   for the tests' Depends) and this script, which makes it.
# An older one of the same release and set is removed when its successor is kept. So on a
# machine where nothing changed, the systems start whole at once; after a change, every install
# step runs again from the minimal system.
bases=/var/cache/fresh-debian
"${sudo[@]}" mkdir -p "$bases"
start=$SECONDS
mkdir "$work/release"
index=0
for url in $(awk '{ i = ($2 ~ /^\[/) ? 3 : 2; sub("/*$", "", $i); print $i "/dists/" $(i + 1) }' \
    <(printf '%s\n' "${mirrors[@]}") | sort -u); do
    index=$((index + 1))
    # Always the signed InRelease, which every Debian mirror serves: taking the unsigned Release
    # instead when a download fails would name another state of the same mirror.
    for try in 1 2 3; do
        ! /usr/lib/apt/apt-helper download-file "$url/InRelease" "$work/release/$index" >/dev/null 2>&1 ||
            continue 2
        sleep "$try"
    done
    echo "$0: the mirror serves no InRelease file at $url" >&2
    exit 1
done
mirror_state=$(cat "$work/release"/* | sha256sum | cut -c1-16)

# Takes the lock of a kept system, shared with every other system made here, or lets it go.
hold() { "${sudo[@]}" touch "$bases/$1.lock"; exec 9<"$bases/$1.lock"; flock 9; }
let_go() { exec 9<&-; }
# Keeps a system, made in $2, as $bases/$1-KEY.tar, removing the one it follows.
keep() {
    "${sudo[@]}" find "$bases" -maxdepth 1 -name "$1-$(printf '?%.0s' {1..16}).tar" -delete
    "${sudo[@]}" mv "$2" "$bases/$1-$3.tar"
}
unpack() { "${sudo[@]}" tar --extract --file "$1" --directory "$root" --numeric-owner --preserve-permissions; }

# A lock lets one system make the minimal tarball while the others of its release wait.
base="$bases/$release-$mirror_state.tar"
hold "$release"
made=unpacked
if [ ! -e "$base" ]; then
    "${sudo[@]}" env TMPDIR="$work" mmdebstrap --quiet --variant=minbase "$release" "$work/base.tar" "${mirrors[@]}"
    keep "$release" "$work/base.tar" "$mirror_state"
    made=made
fi
let_go

"${sudo[@]}" mkdir -p "$root"
to_ready=no
if [ -n "$ready" ]; then
    set_name=$release+${ready// /-}
    ready_state=$(
        echo "$mirror_state $ready"
        cat scripts/deps.sh debian/control debian/tests/control scripts/fresh-debian.sh
    )
    ready_state=$(sha256sum <<<"$ready_state" | cut -c1-16)
    # Held until the system is found kept, or readied here and kept.
    hold "$set_name"
    if [ -e "$bases/$set_name-$ready_state.tar" ]; then
        let_go
        if [ "$keep_only" = yes ]; then
            echo "== fresh $release system for scripts/deps.sh $ready kept already"
            exit 0
        fi
        unpack "$bases/$set_name-$ready_state.tar"
        echo "== fresh $release system for scripts/deps.sh $ready unpacked in $((SECONDS - start)) s"
    else
        unpack "$base"
        to_ready=yes
    fi
else
    unpack "$base"
    echo "== fresh $release system $made in $((SECONDS - start)) s"
fi

# The system is thrown away at the end, so dpkg need not wait for each file it unpacks to reach
# the disk, nor man-db index every manual page installed.
echo force-unsafe-io | "${sudo[@]}" tee "$root/etc/dpkg/dpkg.cfg.d/unsafe-io" >/dev/null
echo "man-db man-db/auto-update boolean false" | "${sudo[@]}" chroot "$root" debconf-set-selections

# A system of this machine's own release starts with the packages apt here has downloaded
# already, linked into its apt cache (or copied, across file systems). apt takes a cached package
# only where it matches the checksum in the mirror's index, so the system installs just what it
# would have, without fetching it again: the package check's systems, made inside a fresh
# system of CI, find there what the test command installed in it.
if [ "$release" = "$host" ]; then
    cached=(/var/cache/apt/archives/*.deb)
    if [ -e "${cached[0]}" ]; then
        "${sudo[@]}" cp --link --target-directory="$root/var/cache/apt/archives" "${cached[@]}" 2>/dev/null ||
            "${sudo[@]}" cp --target-directory="$root/var/cache/apt/archives" "${cached[@]}"
    fi
fi

"${sudo[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
"${sudo[@]}" mkdir -p "$root/src"
# Deleted but still tracked files are left out, as they are from the working tree.
{
    printf '.git\0'
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' path; do [ -e "$path" ] && printf '%s\0' "$path"; done
} |
    tar --create --null --files-from=- | "${sudo[@]}" tar --extract --directory "$root/src"
"${sudo[@]}" mount -t proc proc "$root/proc"
"${sudo[@]}" mount --rbind /sys "$root/sys"
"${sudo[@]}" mount --make-rslave "$root/sys"
"${sudo[@]}" mount --rbind /dev "$root/dev"
"${sudo[@]}" mount --make-rslave "$root/dev"
"${sudo[@]}" mkdir -p "$root$bases"
"${sudo[@]}" mount --bind "$bases" "$root$bases"

# Only what a fresh login would have: no variables of this machine's session leak in. The
# command finds the minimal system it was made from in FRESH_DEBIAN_MINIMAL (piuparts starts from
# it), and the folder that every fresh system shares, where a lock is machine-wide, in
# FRESH_DEBIAN_SHARED.
run() {
    "${sudo[@]}" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 CI="${CI:-}" TERM="${TERM:-dumb}" FRESH_DEBIAN_MINIMAL="$base" FRESH_DEBIAN_SHARED="$bases" \
        /bin/sh -c 'cd /src && exec "$@"' sh "$@"
}

# Readied here and kept: everything but the mounted folders, the checkout, and the packages apt
# downloaded (a later system has its own way to them, above).
if [ "$to_ready" = yes ]; then
    run scripts/deps.sh $ready >"$work/ready.log" 2>&1 || {
        cat "$work/ready.log"
        echo "$0: scripts/deps.sh $ready failed in a fresh $release system" >&2
        exit 1
    }
    "${sudo[@]}" tar --create --file "$work/readied.tar" --directory "$root" --numeric-owner \
        --exclude="./proc/*" --exclude="./sys/*" --exclude="./dev/*" --exclude=./src \
        --exclude=".$bases/*" --exclude="./var/cache/apt/archives/*.deb" .
    keep "$set_name" "$work/readied.tar" "$ready_state"
    let_go
    echo "== fresh $release system for scripts/deps.sh $ready made in $((SECONDS - start)) s"
    [ "$keep_only" = no ] || exit 0
fi

if [ -n "$out" ]; then
    "${sudo[@]}" mkdir "$root/out"
    "${sudo[@]}" mount --bind "$out" "$root/out"
fi
run "$@"
