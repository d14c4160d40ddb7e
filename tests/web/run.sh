#!/usr/bin/env bash
# The browser tests (node --test tests/web/) on the web build, for ctest:
#   tests/web/run.sh NODE SITE_DIR LOG   (SITE_DIR: build-web/site, what is served)
# Skipped (77) until the web preset is built; puppeteer-core comes from the
# lock file (npm ci, again whenever the lock file is newer than the install). Every test file's lines go to LOG, and are printed
# whole when one fails.
set -uo pipefail
node=$1 web_dir=$2 log=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$web_dir/rinjapel.wasm" ]; then
    echo "no web build in $web_dir: build it first (cmake --preset web && cmake --build --preset web)"
    exit 77
fi
cd "$root"
if [ ! node_modules/.package-lock.json -nt package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error || exit 1
fi
if ! "$node" --test --test-concurrency=2 tests/web/ >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
grep -E '^(not )?ok |^# (tests|pass|fail|skipped) ' "$log"
