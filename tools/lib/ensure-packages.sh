# shellcheck shell=bash
# Sourced by tools scripts: installs Debian packages that are missing.
#
#   . tools/lib/ensure-packages.sh
#   ensure_packages cmake ninja-build
#
# Runs apt-get (as root, or through sudo) only when dpkg-query reports a
# package as not installed. All output goes to stderr.

[[ -n ${_ASHGROVE_ENSURE_PACKAGES:-} ]] && return 0
_ASHGROVE_ENSURE_PACKAGES=1

# Prints the packages among "$@" that are not installed, one a line.
missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        [[ $status == installed ]] || printf '%s\n' "$pkg"
    done
}

ensure_packages() {
    local -a missing as_root=()
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]} == 0)) && return 0

    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "ensure_packages: missing ${missing[*]}; run as root or install sudo" >&2
            return 1
        fi
        as_root=(sudo)
    fi

    echo "ensure_packages: installing ${missing[*]}" >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -q -o DPkg::Lock::Timeout=600 update >&2 || return 1
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -q -y -o DPkg::Lock::Timeout=600 --no-install-recommends \
        install "${missing[@]}" >&2 || return 1

    mapfile -t missing < <(missing_packages "$@")
    if ((${#missing[@]} != 0)); then
        echo "ensure_packages: still missing after install: ${missing[*]}" >&2
        return 1
    fi
}
