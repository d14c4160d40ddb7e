#!/bin/sh
# The mixer's cost against libsndfile's in instructions, which other work on
# the machine does not sway as it sways time: one play of the 60 s Ogg file
# through the mixer (start, pump, mix until it ends) against libsndfile alone
# decoding the same samples, as mixer_bench runs them, each counted by
# callgrind. Needs valgrind.
#
#   bench/mixer_instructions.sh [BUILD_DIR] [RATE...]   (default: build 48000)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
rates=${*:-48000}
bench="$build/bench/mixer_bench"
[ -x "$bench" ] || { echo "no $bench: build the default preset first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

# The instructions callgrind collects within the functions given.
collected() {
    filter=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "$bench" \
        --benchmark_filter="$filter" --benchmark_min_time=0 2>&1 |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

for rate in $rates; do
    play=$(collected "MixerPlay/$rate\$" --toggle-collect='plat::Mixer::start*' \
        --toggle-collect='plat::Mixer::is_playing*' --toggle-collect='plat::Mixer::pump*' \
        --toggle-collect='plat::Mixer::mix*')
    decode=$(collected "SndfileDecode/$rate\$" --toggle-collect='*BM_SndfileDecode*')
    awk -v r="$rate" -v p="$play" -v d="$decode" 'BEGIN {
        printf "%s Hz: play %d, decode %d instructions, ratio %.4f\n", r, p, d, p / d }'
done
