#!/usr/bin/env bash
# An HTTPS server on 127.0.0.1 with a certificate made here, which nothing
# trusts: the sender must refuse it, so the server receives no request.
#   https-untrusted.sh REPORTING_TESTS_EXE
set -euo pipefail
tests=${1:?usage: https-untrusted.sh REPORTING_TESTS_EXE}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    exec 3>&- || true
    rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
# s_server echoes what a client sends to its standard output; its input
# stays open (and silent) through the fifo.
mkfifo "$work/input"
exec 3<>"$work/input"
openssl s_server -accept 127.0.0.1:0 -cert "$work/cert.pem" -key "$work/key.pem" \
    <"$work/input" >"$work/received" 2>"$work/errors" &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/received")
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { echo "https-untrusted: s_server did not start" >&2; cat "$work/errors" >&2; exit 1; }

ASHGROVE_TLS_PORT=$port "$here/../../tools/wine-run.sh" "$tests" --gtest_filter='HttpsToUntrustedServer.*'
sleep 0.5

echo "--- s_server output:"
cat "$work/received" "$work/errors"
if grep -q 'POST\|collect' "$work/received"; then
    echo "https-untrusted: the request reached a server whose certificate is not trusted" >&2
    exit 1
fi
# The client did connect: the handshake was refused, not never tried.
if ! grep -qi 'alert\|error' "$work/received" "$work/errors"; then
    echo "https-untrusted: the client never reached the server" >&2
    exit 1
fi
