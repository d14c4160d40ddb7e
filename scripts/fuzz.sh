#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang) and runs both side
# by side for a bounded time, starting from the seed corpus in fuzz/corpus.
#
#   scripts/fuzz.sh [SECONDS]   (default 30 a target)
#
# New inputs go to build-fuzz/corpus, never into the repository. A crash, a
# hang or a broken check fails the run; its input is kept in
# build-fuzz/artifacts and replayed once with stderr shown.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_script fuzz_sound -j"$jobs" >/dev/null

out=build-fuzz
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$out/artifacts"

# Runs one target for the bounded time; its log goes to build-fuzz.
run_target() {
  local target=$1 max_len=$2
  mkdir -p "$out/corpus/$target"
  RINJAPEL_FUZZ_QUIET=1 "$out/fuzz/fuzz_$target" "$out/corpus/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" >"$out/fuzz_$target.log" 2>&1
}

echo "fuzzing the script parser and the sound files for $seconds s" >&2
run_target script 4096 &
script_pid=$!
run_target sound 65536 &
sound_pid=$!

status=0
for target in script sound; do
  pid_var=${target}_pid
  log="$out/fuzz_$target.log"
  if wait "${!pid_var}"; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed "s/^/  fuzz_$target /" >&2
  else
    status=1
    echo "fuzz_$target FAILED; the end of its log ($log):" >&2
    tail -n 40 "$log" >&2
    for a in "$out/artifacts/$target-"*; do
      [ -e "$a" ] || continue
      echo "replaying $a:" >&2
      "$out/fuzz/fuzz_$target" "$a" 2>&1 | tail -n 40 >&2 || true
    done
  fi
done
exit $status
