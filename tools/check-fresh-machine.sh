#!/usr/bin/env bash
# Runs the README's two commands as a newcomer would on a fresh Debian 12:
# in a new minbase root (debootstrap, git added) with a clone of one commit,
# first tools/run.sh, then tools/test.sh, whose status is this script's.
#
#   tools/check-fresh-machine.sh [COMMIT]      (default: HEAD)
#
# Needs root. The pristine base and the downloaded packages are kept in
# ${ASHGROVE_FRESH_CACHE:-/var/cache/ashgrove-fresh}; every run unpacks the
# base anew, so nothing installed by an earlier run is reused. OMP_NUM_THREADS,
# when set, is passed in: it caps what nproc reports, so the builds' job count.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
cache=${ASHGROVE_FRESH_CACHE:-/var/cache/ashgrove-fresh}
suite=bookworm
mirror=http://deb.debian.org/debian

fail() { echo "check-fresh-machine: $*" >&2; exit 1; }
step() { echo "== $*"; }

# Runs "$@" and prints how long it took, whatever its status, to the
# script's own output even when the command's output goes elsewhere.
# In the background, so that a signal ends the wait at once and the clean-up
# runs.
exec 3>&1
timed() {
    local start=$SECONDS status=0
    "$@" &
    wait $! || status=$?
    echo "== $*: $((SECONDS - start)) s, exit $status" >&3
    return "$status"
}

((EUID == 0)) || fail "needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get -q -y install debootstrap >/dev/null 2>&1 ||
    fail "debootstrap is not installed and cannot be installed"

mkdir -p "$cache/archives"
base=$cache/$suite-minbase-git.tar
if [[ ! -s $base ]]; then
    step "making the pristine base $base"
    tmp=$(mktemp -d "$cache/base.XXXXXX")
    timed debootstrap --variant=minbase --include=git,ca-certificates \
        --cache-dir="$cache/archives" "$suite" "$tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 5 "$cache/debootstrap.log" >&2; rm -rf "$tmp"; fail "cannot make a $suite root (no network or no mirror?)"; }
    tar -C "$tmp" -cf "$base.tmp" . && mv "$base.tmp" "$base"
    rm -rf "$tmp"
fi

root=$(mktemp -d /var/tmp/ashgrove-fresh.XXXXXX)
mounts=()

# Ends what still runs inside the root, unmounts and removes it.
cleanup() {
    local proc i
    for proc in /proc/[0-9]*; do
        [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

bind() {
    mkdir -p "$root/$2"
    mount --bind "$1" "$root/$2"
    mounts+=("$root/$2")
}

step "fresh root $root from $base"
tar -C "$root" -xf "$base"
# The machine's own package sources and settings, as a newcomer's would be.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
[[ -f /etc/apt/sources.list ]] && cp /etc/apt/sources.list "$root/etc/apt/"
for conf in /etc/apt/apt.conf.d/99*; do [[ -f $conf ]] && cp "$conf" "$root/etc/apt/apt.conf.d/"; done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# debootstrap writes no hosts file; an installed system has this one.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
for dir in proc sys dev dev/pts dev/shm; do bind "/$dir" "$dir"; done
bind "$cache/archives" var/cache/apt/archives

git clone -q --no-local "$repo" "$root/root/ashgrove"
git -C "$root/root/ashgrove" checkout -q --detach "$commit"
step "commit $(git -C "$repo" log -1 --format='%h %s' "$commit")"

newcomer() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${OMP_NUM_THREADS:+OMP_NUM_THREADS=$OMP_NUM_THREADS} \
        bash -c 'cd /root/ashgrove && exec "$@"' newcomer "$@" </dev/null
}

# What a newcomer would look at afterwards, kept outside the root.
keep() {
    local out=$repo/build/fresh-machine src=$root/root/ashgrove/build/windows-x64
    mkdir -p "$out"
    cp "$src/run/screenshot.png" "$src/run/wine.log" "$out/" 2>/dev/null || true
    find "$src/run/wine/prefix" -name 'Ashgrove Hall.log' -exec cp {} "$out/" \; 2>/dev/null || true
    echo "== kept the screenshot and logs in $out"
}

status=0
timed newcomer tools/run.sh || status=$?
keep
timed newcomer tools/test.sh || status=$?
exit "$status"
