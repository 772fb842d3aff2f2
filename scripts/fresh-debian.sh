#!/usr/bin/env bash
# Runs a command on a copy of this checkout inside a fresh minimal Debian system of the given release (bookworm, trixie, sid, or here for this machine's own), made from this machine's Debian mirrors, as root.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/fresh-debian.sh trixie -- scripts/test.sh --no-sanitizers --no-rebuild
#   scripts/fresh-debian.sh sid -- scripts/test.sh --no-sanitizers
#   scripts/fresh-debian.sh --out build-pkg bookworm -- COMMAND   (build-pkg/ is /out in there)
#
# The system is mmdebstrap's minbase (the essential packages and apt) and nothing else: whatever
# the command needs, the project's own scripts must install there. It gets /proc, /sys and the
# machine's /dev (with /dev/shm, which compositors share their buffers through), the machine's
# name servers, and the checkout as a clone would have it: its git folder and its files as git
# sees them (tracked and untracked, not ignored, so a build folder is not carried over), so that
# the command may run this script again in there. Everything is unmounted and removed at the end,
# but for the tarball of the minimal system, kept for an hour (below).
set -euo pipefail
cd "$(dirname "$0")/.."

out=
if [ "${1:-}" = --out ] && [ $# -ge 2 ]; then
    out=$(realpath "$2")
    shift 2
fi
[ $# -ge 3 ] && [ "$2" = -- ] || { echo "usage: $0 [--out DIR] RELEASE -- COMMAND [ARGS...]" >&2; exit 2; }
[ -z "$out" ] || [ -d "$out" ] || { echo "$0: no folder $out" >&2; exit 2; }
release=$1
shift 2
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
cleanup() {
    set +e
    findmnt -rn -o TARGET | grep -F "$root/" | sort -r | while read -r mount; do
        "${sudo[@]}" umount -l "$mount"
    done
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# mmdebstrap's system is kept as a tarball in /var/cache/fresh-debian for an hour, here and in the
# system itself: the systems made one after the other or side by side in a test run (the package
# check's three, CI's legs) are unpacked from it rather than made again from the same mirror. A
# lock lets one of them make it while the others wait.
start=$SECONDS
bases=/var/cache/fresh-debian
base="$bases/$release.tar"
"${sudo[@]}" mkdir -p "$bases"
"${sudo[@]}" touch "$base.lock"
exec 9<"$base.lock"
flock 9
made=unpacked
if [ -z "$(find "$base" -mmin -60 2>/dev/null)" ]; then
    "${sudo[@]}" env TMPDIR="$work" mmdebstrap --quiet --variant=minbase "$release" "$work/base.tar" "${mirrors[@]}"
    "${sudo[@]}" mv "$work/base.tar" "$base"
    made=made
fi
exec 9<&-
"${sudo[@]}" mkdir -p "$root$bases"
"${sudo[@]}" tar --extract --file "$base" --directory "$root" --numeric-owner --preserve-permissions
"${sudo[@]}" ln "$base" "$root$base" 2>/dev/null || "${sudo[@]}" cp -p "$base" "$root$base"
echo "== fresh $release system $made in $((SECONDS - start)) s"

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
if [ -n "$out" ]; then
    "${sudo[@]}" mkdir "$root/out"
    "${sudo[@]}" mount --bind "$out" "$root/out"
fi

# Only what a fresh login would have: no variables of this machine's session leak in.
"${sudo[@]}" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI="${CI:-}" TERM="${TERM:-dumb}" /bin/sh -c 'cd /src && exec "$@"' sh "$@"
