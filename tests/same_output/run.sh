#!/usr/bin/env bash
# Runs every headless script of this folder with a build's program and keeps
# what it gives: stdout (the dumps), stderr, the exit status, the
# screenshots and the recording, in OUTDIR/<script>/. Two builds' folders
# compared with `diff -r` show whether a change kept the app's behaviour to
# the byte. The dump's `version` (the tree's commit) is left out.
#
#   tests/same_output/run.sh PROGRAM OUTDIR
#   tests/same_output/run.sh build/rinjapel /tmp/before   # ... change, build ...
#   tests/same_output/run.sh build/rinjapel /tmp/after && diff -r /tmp/before /tmp/after
#
# A script's line "# options: ..." gives the program more options
# (--scale 2, --sdk auto).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "$1")
out=$2
assets=$(dirname "$prog")/assets
rm -rf "$out"
mkdir -p "$out"
for script in "$here"/*.txt; do
    name=$(basename "$script" .txt)
    dir="$out/$name"
    mkdir -p "$dir"
    read -r -a extra <<<"$(sed -n 's/^# options: //p' "$script")"
    status=0
    (cd "$dir" && "$prog" --headless --assets "$assets" --script "$script" --record sound.wav \
        "${extra[@]}" >stdout.raw 2>stderr) || status=$?
    echo "$status" >"$dir/status"
    sed -E 's/"version":"[^"]*"/"version":"-"/' "$dir/stdout.raw" >"$dir/stdout"
    rm "$dir/stdout.raw"
done
echo "$(ls "$out" | wc -l) scripts run into $out"
