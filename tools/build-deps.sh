#!/usr/bin/env bash
# Cross-builds the third-party libraries for the Windows x64 target from
# Debian 12 source packages (Debian's patches applied) into a prefix
# outside the tree, as static libraries.
#
#   prefix=$(tools/build-deps.sh [--prefix DIR])
#
# The default prefix is ${ASHGROVE_DEPS_ROOT:-~/.cache/ashgrove-deps}/<hash>,
# the hash being taken over this file, so editing it starts a fresh prefix.
# A prefix holding the stamp file is complete and is returned at once.
# Progress goes to stderr; stdout gets only the prefix path.
set -euo pipefail
shopt -s inherit_errexit

exec 3>&1 1>&2

self=$(realpath -- "${BASH_SOURCE[0]}")
here=$(dirname -- "$self")
# shellcheck source-path=SCRIPTDIR source=lib/ensure-packages.sh
. "$here/lib/ensure-packages.sh"

triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cxx=$triple-g++-posix
ar=$triple-ar
stamp_name=ashgrove-deps.stamp
njobs=$(nproc)

# step -> Debian 12 source package and version
declare -A src_pkg=(
    [protobuf]=protobuf [lua]=lua5.1 [tinyxml]=tinyxml [pugixml]=pugixml
    [ogg]=libogg [vorbis]=libvorbis [curl]=curl [googletest]=googletest
)
declare -A src_ver=(
    [protobuf]=3.21.12-3+deb12u1
    [lua]=5.1.5-9
    [tinyxml]=2.6.2-6+deb12u1
    [pugixml]=1.13-0.2
    [ogg]=1.3.5-3
    [vorbis]=1.3.7-1
    [curl]=7.88.1-10+deb12u15
    [googletest]=1.12.1-0.2
)
# Steps in one group run in order; groups run in parallel.
groups=("curl" "protobuf" "googletest" "ogg vorbis" "lua tinyxml pugixml")

host_packages=(
    dpkg-dev cmake ninja-build
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
    protobuf-compiler libboost-dev nlohmann-json3-dev
)

log() { printf '[deps] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

usage() {
    sed -n '2,11s/^# \{0,1\}//p' "$self"
    exit "${1:-0}"
}

prefix=
while (($#)); do
    case $1 in
        --prefix) (($# >= 2)) || usage 2; prefix=$2; shift 2 ;;
        --prefix=*) prefix=${1#--prefix=}; shift ;;
        -h|--help) usage 0 ;;
        *) log "unknown argument: $1"; usage 2 ;;
    esac
done
if [[ -z $prefix ]]; then
    digest=$(sha256sum "$self" | cut -c1-16)
    prefix=${ASHGROVE_DEPS_ROOT:-${HOME:?HOME is not set}/.cache/ashgrove-deps}/$digest
fi
prefix=$(realpath -m -- "$prefix")

ensure_packages "${host_packages[@]}"

if [[ -f $prefix/$stamp_name ]]; then
    log "up to date: $prefix"
    printf '%s\n' "$prefix" >&3
    exit 0
fi

mkdir -p -- "$(dirname -- "$prefix")"
exec 9>"$prefix.lock"
if ! flock -n 9; then
    log "waiting for another build of $prefix"
    flock 9
fi
if [[ -f $prefix/$stamp_name ]]; then
    printf '%s\n' "$prefix" >&3
    exit 0
fi
if [[ -e $prefix ]]; then
    die "$prefix exists but is not a complete dependency prefix; remove it first"
fi

stage=$prefix.tmp
work=$prefix.work
apt_dir=$work/apt
downloads=$work/downloads
logs=$work/logs
rm -rf -- "$stage" "$work/src" "$work/build" "$logs"
mkdir -p -- "$stage" "$work/src" "$work/build" "$logs" "$downloads"

unset CC CXX CPPFLAGS CFLAGS CXXFLAGS LDFLAGS
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH=

# --- sources ------------------------------------------------------------

# Private apt state with deb-src twins of the machine's enabled entries.
write_source_config() {
    mkdir -p "$apt_dir"/{parts,lists/partial,cache/archives/partial}
    : >"$apt_dir/sources.list"
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -r $f ]] || continue
        sed -nE '/cdrom:/d; s/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f"
    done | sort -u >"$apt_dir/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -r $f ]] || continue
        awk '
            tolower($0) ~ /^types:/ {
                n = split(substr($0, index($0, ":") + 1), t, /[[:space:]]+/)
                src = 0
                for (i = 1; i <= n; i++) if (t[i] == "deb" || t[i] == "deb-src") src = 1
                if (src) { print "Types: deb-src"; next }
            }
            { print }
        ' "$f" >"$apt_dir/parts/$(basename "$f")"
    done
}

apt_opts() {
    printf '%s\n' -q \
        -o "Dir::Etc::SourceList=$apt_dir/sources.list" \
        -o "Dir::Etc::SourceParts=$apt_dir/parts" \
        -o "Dir::State::Lists=$apt_dir/lists" \
        -o "Dir::Cache=$apt_dir/cache" \
        -o "APT::Sandbox::User=$(id -un)"
}

# The archive keeps only the newest revision of a security update: when a
# pinned revision is gone, take the newest one of the same upstream version.
resolve_versions() {
    local -n resolve_opts=$1
    local step pkg pinned upstream newest
    local -a available
    for step in "${!src_pkg[@]}"; do
        pkg=${src_pkg[$step]}
        pinned=${src_ver[$step]}
        mapfile -t available < <(apt-cache "${resolve_opts[@]}" showsrc "$pkg" 2>/dev/null |
            sed -n 's/^Version: //p')
        printf '%s\n' "${available[@]}" | grep -qxF -- "$pinned" && continue
        upstream=${pinned%-*}
        newest=$(printf '%s\n' "${available[@]}" | awk -v u="$upstream-" 'index($0, u) == 1' |
            sort -V | tail -n 1)
        if [[ -n $newest ]]; then
            log "$pkg: $pinned is no longer in the archive; using $newest"
            src_ver[$step]=$newest
        fi
    done
}

fetch_sources() {
    local -a opts wanted=()
    mapfile -t opts < <(apt_opts)
    local step
    for step in "${!src_pkg[@]}"; do
        wanted+=("${src_pkg[$step]}=${src_ver[$step]}")
    done
    write_source_config
    log "reading source package indexes"
    apt-get "${opts[@]}" update >"$logs/apt.log" 2>&1 ||
        { cat "$logs/apt.log"; die "apt-get update on the private source list failed"; }
    resolve_versions opts
    wanted=()
    for step in "${!src_pkg[@]}"; do
        wanted+=("${src_pkg[$step]}=${src_ver[$step]}")
    done
    log "downloading ${#wanted[@]} source packages"
    if ! (cd "$downloads" && apt-get "${opts[@]}" source --download-only "${wanted[@]}") \
        >>"$logs/apt.log" 2>&1; then
        cat "$logs/apt.log"
        for step in "${!src_pkg[@]}"; do
            log "${src_pkg[$step]}: wanted ${src_ver[$step]}, available:" \
                "$(apt-cache "${opts[@]}" showsrc "${src_pkg[$step]}" 2>/dev/null |
                    sed -n 's/^Version: //p' | tr '\n' ' ')"
        done
        die "could not download the pinned source packages"
    fi
}

# Unpacks the step's source package with Debian's patches; prints the tree.
unpack() {
    local step=$1 dir=$work/src/$1
    local ver=${src_ver[$1]#*:}
    dpkg-source --no-copy -x "$downloads/${src_pkg[$step]}_$ver.dsc" "$dir" >&2
    printf '%s\n' "$dir"
}

# --- builds ---------------------------------------------------------------

write_toolchain() {
    cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple "$stage")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

cmake_project() {  # step source-dir [cmake args...]
    local step=$1 src=$2 build=$work/build/$1
    shift 2
    cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$stage" \
        -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_INSTALL_INCLUDEDIR=include \
        -DCMAKE_PREFIX_PATH="$stage" \
        -DCMAKE_INSTALL_MESSAGE=LAZY \
        -DBUILD_SHARED_LIBS=OFF \
        "$@"
    cmake --build "$build" -j "$njobs"
    cmake --install "$build"
}

compile_archive() {  # compiler archive-path flags... -- sources...
    local comp=$1 archive=$2 obj
    obj=$work/build/$(basename "$archive" .a)
    shift 2
    local -a flags=() objs=() pids=()
    while [[ $1 != -- ]]; do flags+=("$1"); shift; done
    shift
    mkdir -p "$obj" "$(dirname "$archive")"
    local src o pid
    for src; do
        o=$obj/$(basename "${src%.*}").o
        objs+=("$o")
        "$comp" "${flags[@]}" -c "$src" -o "$o" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    rm -f "$archive"
    "$ar" rcs "$archive" "${objs[@]}"
}

build_protobuf() {
    local src
    src=$(unpack protobuf)
    cmake_project protobuf "$src" \
        -Dprotobuf_BUILD_TESTS=OFF \
        -Dprotobuf_BUILD_PROTOC_BINARIES=OFF \
        -Dprotobuf_BUILD_LIBPROTOC=OFF \
        -Dprotobuf_BUILD_EXAMPLES=OFF \
        -Dprotobuf_BUILD_SHARED_LIBS=OFF \
        -Dprotobuf_WITH_ZLIB=OFF
}

build_lua() {
    local src f
    src=$(unpack lua)
    local -a files=()
    for f in "$src"/src/*.c; do
        case ${f##*/} in lua.c|luac.c|print.c) ;; *) files+=("$f") ;; esac
    done
    compile_archive "$cc" "$stage/lib/liblua5.1.a" -O2 -Wall -- "${files[@]}"
    mkdir -p "$stage/include/lua5.1"
    cp "$src"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$stage/include/lua5.1/"
    for f in "$src/src/lua.hpp" "$src/etc/lua.hpp"; do
        if [[ -f $f ]]; then cp "$f" "$stage/include/lua5.1/"; break; fi
    done
}

build_tinyxml() {
    local src
    src=$(unpack tinyxml)
    compile_archive "$cxx" "$stage/lib/libtinyxml.a" -O2 -DNDEBUG -DTIXML_USE_STL -- \
        "$src"/{tinyxml,tinystr,tinyxmlerror,tinyxmlparser}.cpp
    mkdir -p "$stage/include/tinyxml"
    cp "$src"/{tinyxml.h,tinystr.h} "$stage/include/tinyxml/"
}

build_pugixml() {
    local src
    src=$(unpack pugixml)
    cmake_project pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF
}

build_ogg() {
    local src
    src=$(unpack ogg)
    cmake_project ogg "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_vorbis() {
    local src
    src=$(unpack vorbis)
    cmake_project vorbis "$src" -DBUILD_TESTING=OFF
}

build_curl() {
    local src
    src=$(unpack curl)
    cmake_project curl "$src" \
        -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF \
        -DENABLE_MANUAL=OFF \
        -DPICKY_COMPILER=OFF \
        -DCURL_USE_SCHANNEL=ON \
        -DCURL_USE_OPENSSL=OFF \
        -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBSSH=OFF \
        -DCURL_USE_LIBPSL=OFF \
        -DCURL_USE_GSSAPI=OFF \
        -DUSE_LIBIDN2=OFF \
        -DUSE_WIN32_IDN=OFF \
        -DUSE_NGHTTP2=OFF \
        -DCURL_ZLIB=OFF \
        -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF \
        -DCURL_CA_BUNDLE=none \
        -DCURL_CA_PATH=none
}

build_googletest() {
    local src
    src=$(unpack googletest)
    cmake_project googletest "$src" \
        -DBUILD_GMOCK=ON \
        -DINSTALL_GTEST=ON \
        -Dgtest_disable_pthreads=ON
}

# Runs the steps of one group in order; each step logs to its own file.
run_group() {
    local step start
    for step; do
        start=$SECONDS
        log "$step: building ${src_pkg[$step]} ${src_ver[$step]}"
        "build_$step" >"$logs/$step.log" 2>&1 &
        if ! wait $!; then
            : >"$logs/$step.failed"
            log "$step: FAILED"
            kill -USR1 $$ 2>/dev/null || true
            return 1
        fi
        log "$step: done in $((SECONDS - start)) s"
    done
}

# Child pids of $1, read from /proc.
children_of() {
    local f line rest ppid
    for f in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$f" || continue
        rest=${line##*) }
        read -r _ ppid _ <<<"$rest"
        [[ $ppid == "$1" ]] && printf '%s\n' "${f//[^0-9]/}"
    done
    return 0
}

# Stops a process and everything it started.
kill_tree() {
    local child
    kill -STOP "$1" 2>/dev/null || return 0
    for child in $(children_of "$1"); do kill_tree "$child"; done
    kill -TERM "$1" 2>/dev/null || true
    kill -CONT "$1" 2>/dev/null || true
}

stop_running() {
    local pid
    for pid in "${!running[@]}"; do kill_tree "$pid"; done
}

host_includes() {
    grep -q '^#define BOOST_LIB_VERSION "1_74"' /usr/include/boost/version.hpp ||
        die "Boost 1.74 headers expected in /usr/include/boost"
    grep -q '^#define NLOHMANN_JSON_VERSION_MINOR 11\b' \
        /usr/include/nlohmann/detail/abi_macros.hpp ||
        die "nlohmann/json 3.11 headers expected in /usr/include/nlohmann"
    mkdir -p "$stage/host-include"
    ln -s /usr/include/boost "$stage/host-include/boost"
    ln -s /usr/include/nlohmann "$stage/host-include/nlohmann"
}

# --- main -----------------------------------------------------------------

started=$SECONDS
log "building into $prefix ($njobs jobs)"
[[ $(protoc --version) == "libprotoc 3.21.12" ]] ||
    die "protoc 3.21.12 expected, found: $(protoc --version)"
host_includes
fetch_sources
write_toolchain

declare -A running=()  # pid -> group
trap 'stop_running; exit 130' INT TERM
trap 'log "stopping the other builds"; stop_running' USR1
for group in "${groups[@]}"; do
    # shellcheck disable=SC2086
    run_group $group &
    running[$!]=$group
done
failed=0
for pid in "${!running[@]}"; do
    # A wait cut short by USR1 returns while the group still runs.
    until wait "$pid"; do
        if ! kill -0 "$pid" 2>/dev/null; then failed=1; break; fi
    done
done
trap - INT TERM USR1
if ((failed)); then
    for f in "$logs"/*.failed; do
        [[ -e $f ]] || continue
        step=$(basename "$f" .failed)
        log "---- $step log ($logs/$step.log) ----"
        cat "$logs/$step.log"
        log "---- end of $step log ----"
    done
    die "dependency build failed; logs are in $logs"
fi

# Installed .pc and config files name the staging directory.
# shellcheck disable=SC2016
{ grep -rlIF --null -- "$stage" "$stage" || true; } |
    FROM=$stage TO=$prefix xargs -0r perl -pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/g' --
cp -r "$logs" "$stage/logs"
for step in "${!src_pkg[@]}"; do
    printf '%s %s\n' "${src_pkg[$step]}" "${src_ver[$step]}"
done | sort >"$stage/$stamp_name"
mv -T -- "$stage" "$prefix"
rm -rf -- "$work"

log "done in $((SECONDS - started)) s"
printf '%s\n' "$prefix" >&3
