#!/usr/bin/env bash
# The store host setting checked at configure time: every case of
# store_hosts.tsv through cmake/store_host.cmake, and one real configure of
# the project with a bad setting, which stops at once with the reason.
set -u
cmake_cmd="$1"
src="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
while IFS=$'\t' read -r host reason; do
    case "$host" in '#'*) continue ;; esac
    [ "$host" = "(empty)" ] && host=""
    "$cmake_cmd" "-DHOST=$host" -P "$src/cmake/store_host.cmake" >"$tmp/out" 2>&1; rc=$?
    if [ -z "$reason" ]; then
        [ "$rc" -eq 0 ] || { echo "FAILED: '$host' refused: $(cat "$tmp/out")" >&2; failed=1; }
    else
        [ "$rc" -ne 0 ] && grep -qF -- "$reason" "$tmp/out" ||
            { echo "FAILED: '$host': want '$reason', got: $(cat "$tmp/out")" >&2; failed=1; }
    fi
done <"$src/tests/store_hosts.tsv"

# A setting with a quote and a ';' stops the configuration, with no shell error.
"$cmake_cmd" -S "$src" -B "$tmp/build" '-DRINJAPEL_STORE_HOST=x";rm -rf y' >"$tmp/out" 2>&1; rc=$?
want='the store host setting "x";rm -rf y" is not a host name'
if [ "$rc" -eq 0 ] || ! grep -qF -- "$want" "$tmp/out"; then
    echo "FAILED: configure with a bad host: $(cat "$tmp/out")" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "store host: every case as the table says"
exit "$failed"
