#!/usr/bin/env bash
# Listens for the tune the way a machine can: for each song, aubio's YIN
# pitch tracker runs over the shipped mix, and the table gives the share of
# the melody's voiced frames where the tracked pitch is within a semitone of
# the score's note, an octave off, or elsewhere; then the median and the worst
# song, in the whole mix, in the melody channels played alone (what the
# tracker can follow at best) and in the mix with the band under the tune's
# lowest note filtered out (which tells a tune the bass outweighs from a
# buried one).
# Needs Debian's libaubio-dev when the build is configured
# (apt-get install libaubio-dev), which builds build/bench/melody_follow.
# Run after a build, from anywhere (BUILD_DIR is taken from the checkout's top):
#   bench/melody_follow.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tool="$build/bench/melody_follow"
if [ ! -x "$tool" ]; then
    echo "melody_follow: no $tool (install libaubio-dev and configure the build again)" >&2
    exit 1
fi
songs=$(ls assets/scores/song_*.txt | wc -l)
rows=$(seq 1 "$songs" | xargs -P4 -I{} "$tool" {} assets/scores/song_{}.txt \
    "$build/assets/songs/sound_{}.ogg" | sort -t' ' -k2 -n)
echo "| song | melody frames voiced | followed (within a semitone) | an octave off | elsewhere | followed in the melody alone | followed, the band under A3 filtered out | an octave off, so |"
echo "|---|---|---|---|---|---|---|---|"
echo "$rows"
# A followed column (field 4, 7 or 8 of a row), sorted: its middle and its
# lowest, with the song that scores it.
summary() {
    echo "$rows" | awk -F'|' -v f="$1" '{ v = $f; gsub(/[ %]/, "", v); s = $2; gsub(/^ +| +$/, "", s); print v "|" s }' |
        sort -t'|' -k1 -n | awk -F'|' -v what="$2" '
        { v[NR] = $1; song[NR] = $2 }
        END {
            median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s: median %.1f %%, worst %.1f %% (song %s)\n", what, median, v[1], song[1]
        }'
}
echo
summary 4 "followed in the whole mix"
summary 7 "followed in the melody alone"
summary 8 "followed, the band under A3 filtered out"
