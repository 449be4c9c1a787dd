#!/usr/bin/env bash
# The environment every test run shares: its own Xvfb display, a PulseAudio
# null sink, one persistent wineserver and a warmed Wine prefix.
#   wine-env.sh start STATE_DIR   starts what is missing, writes STATE_DIR/env
#   wine-env.sh stop STATE_DIR    stops exactly the processes start began
# The prefix (STATE_DIR/prefix) is kept between runs; the processes are not.
set -euo pipefail
. "$(dirname "$0")/lib/rasteriser-threads.sh"

action=${1:?usage: wine-env.sh start|stop STATE_DIR}
state=${2:?usage: wine-env.sh start|stop STATE_DIR}
mkdir -p "$state"
state=$(cd "$state" && pwd)
prefix=$state/prefix
runtime=$state/runtime
pids=$state/pids

# Ends the processes recorded by an earlier start, if they are still ours.
stop_recorded() {
    [ -f "$pids" ] || return 0
    while read -r pid name; do
        [ -n "$pid" ] || continue
        if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$name"; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
    done <"$pids"
    rm -f "$pids" "$state/env"
}

record() { echo "$1 $2" >>"$pids"; }

# The ids and command lines of the Wine processes of our prefix.
prefix_processes() {
    local proc
    for proc in /proc/[0-9]*; do
        case $(readlink "$proc/exe" 2>/dev/null) in
        */wine/*) ;;
        *) continue ;;
        esac
        { tr '\0' '\n' <"$proc/environ" | grep -qx "WINEPREFIX=$prefix"; } 2>/dev/null || continue
        echo "${proc#/proc/} $(tr '\0' ' ' 2>/dev/null <"$proc/cmdline")"
    done
}

start_xvfb() {
    local fdfile=$state/display
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$fdfile" >"$state/xvfb.log" 2>&1 &
    record $! Xvfb
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.05
    done
    [ -s "$fdfile" ] || { echo "wine-env: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    echo ":$(head -n1 "$fdfile")"
}

start_pulse() {
    command -v pulseaudio >/dev/null || return 0
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime HOME=$state pulseaudio --daemonize=no --exit-idle-time=-1 -n \
        --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
        >"$state/pulse.log" 2>&1 &
    record $! pulseaudio
    for _ in $(seq 100); do
        [ -S "$runtime/pulse/native" ] && return 0
        sleep 0.05
    done
    echo "wine-env: PulseAudio did not start; sound tests will see no device" >&2
}

case "$action" in
start)
    stop_recorded
    : >"$pids"
    display=$(start_xvfb)
    start_pulse
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=$display
    export XDG_RUNTIME_DIR=$runtime
    mkdir -p "$prefix"
    # A new prefix is built before the persistent server starts, under a
    # server of its own that ends with it: built under the persistent one,
    # it gets two service managers and no RPC service, and window programs
    # wait seconds for the desktop.
    if [ ! -f "$prefix/.warm" ]; then
        wineboot -i >"$state/wineboot.log" 2>&1 </dev/null || true
        if ! timeout 120 wineserver -w; then
            echo "wine-env: the server that built the prefix did not end; stopping it" >&2
            wineserver -k || true
        fi
        # A service started as that server ended waits for it for ever.
        prefix_processes | while read -r pid _; do kill "$pid" 2>/dev/null || true; done
        touch "$prefix/.warm"
    fi
    wineserver -f -p >"$state/wineserver.log" 2>&1 </dev/null &
    record $! wineserver
    # Wine's services start with the first program and inherit its output:
    # start them here, so that they never hold a test's output open.
    wine cmd /c exit >>"$state/wineboot.log" 2>&1 </dev/null || true
    # Xvfb runs no window manager, and Wine would wait two seconds for one to
    # confirm each change of a managed window.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$state/wineboot.log" 2>&1 </dev/null || true
    # No test may send a usage report unless it removes the opt-out itself
    # (and puts it back); set again at every start in case a test did not.
    wine reg add 'HKLM\Software\Brindlecot' /v DisableAnalytics /d 1 /f /reg:64 >>"$state/wineboot.log" 2>&1 </dev/null
    # The service manager starts the RPC service soon after the first
    # program, later on a busy machine.
    for _ in $(seq 100); do
        prefix_processes | grep -qi 'rpcss\.exe' && break
        sleep 0.1
    done
    prefix_processes | grep -qi 'rpcss\.exe' ||
        echo "wine-env: rpcss.exe is not running; window programs may start slowly (delete $prefix to build it again)" >&2
    cat >"$state/env" <<ENV
export LP_NUM_THREADS='$(rasteriser_threads)'
export WINEPREFIX='$prefix'
export WINEDEBUG='-all'
export WINEDLLOVERRIDES='mscoree,mshtml='
export DISPLAY='$display'
export XDG_RUNTIME_DIR='$runtime'
ENV
    ;;
stop)
    # Ends the Wine processes of our server (services, devices, any test
    # leftovers), then the server itself and the rest of what start began.
    if [ -f "$state/env" ]; then
        (. "$state/env" && timeout 20 wineserver -k) >/dev/null 2>&1 || true
    fi
    stop_recorded
    ;;
*)
    echo "usage: wine-env.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
