#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang) and runs them side
# by side for a bounded time, starting from the seed corpus in fuzz/corpus.
# Each input has a time and a memory limit: one that takes longer or more
# (a text or a picture whose drawing is not bounded) fails the run.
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
cmake --build --preset fuzz --target fuzz_script fuzz_sound fuzz_catalogue fuzz_art -j"$jobs" >/dev/null

out=build-fuzz
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$out/artifacts"

# Runs one target for the bounded time, with the longest input, the seconds
# and the megabytes each input may take; its log goes to build-fuzz. The
# code under test names each bad file on stderr: -close_fd_mask=2 sends
# that to /dev/null, while libFuzzer's own lines and a sanitizer's report
# still reach the log.
run_target() {
  local target=$1 max_len=$2 timeout=$3 rss_mb=$4
  mkdir -p "$out/corpus/$target"
  "$out/fuzz/fuzz_$target" "$out/corpus/$target" "fuzz/corpus/$target" -close_fd_mask=2 \
    -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb="$rss_mb" \
    -malloc_limit_mb="$rss_mb" -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    >"$out/fuzz_$target.log" 2>&1
}

# Each target: the longest input, and the seconds and megabytes an input may take.
declare -A limits=(
  [script]="4096 10 2048"
  [sound]="65536 10 2048"
  [catalogue]="65536 5 512"
  [art]="65536 5 512"
)
targets=(script sound catalogue art)
echo "fuzzing ${targets[*]} for $seconds s each" >&2
declare -A pids
for target in "${targets[@]}"; do
  # shellcheck disable=SC2086
  run_target "$target" ${limits[$target]} &
  pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  log="$out/fuzz_$target.log"
  if wait "${pids[$target]}"; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed "s/^/  fuzz_$target /" >&2
  else
    status=1
    echo "fuzz_$target FAILED; the end of its log ($log):" >&2
    tail -n 40 "$log" >&2
    # Replayed with the same time limit, so that a hang's replay ends too.
    read -r _ timeout _ <<<"${limits[$target]}"
    for a in "$out/artifacts/$target-"*; do
      [ -e "$a" ] || continue
      echo "replaying $a:" >&2
      "$out/fuzz/fuzz_$target" -timeout="$timeout" "$a" 2>&1 | tail -n 40 >&2 || true
    done
  fi
done
exit $status
