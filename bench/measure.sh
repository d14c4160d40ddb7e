#!/usr/bin/env bash
# Measures the figures docs/performance.md quotes that no benchmark program gives:
# peak memory over every song (headless, and in a window under Xvfb with
# every song opened by clicks), start-up to the first frame in a window, and
# the frame in which a tapped song first sounds. Run after a build:
#   bench/measure.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
prog="$build/rinjapel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The full list's entries, in the order the list is laid out: a point inside
# each entry's press area, as the program's own dump gives them.
entry_points() {
    printf 'frames 1\ntap 240 200\nframes 1\ndump\n' | "$prog" --headless --script - |
        jq -r '.elements[] | select(.kind | test("^j[0-9]+$")) | "\(.bbox[0] + 20) \(.bbox[1] + 12)"'
}
entry_points >"$tmp/entries"
songs=$(wc -l <"$tmp/entries")

# 1. Peak resident memory while every song is opened and played for 2 s.
{
    echo "frames 1"
    echo "tap 240 200"
    echo "frames 1"
    while read -r x y; do
        echo "tap $x $y"
        echo "frames 120"
        echo "tap 230 560"   # the list button: back to the full list
        echo "frames 1"
    done <"$tmp/entries"
} >"$tmp/all_songs.txt"
/usr/bin/time -f "%M" "$prog" --headless --script "$tmp/all_songs.txt" 2>"$tmp/rss" >/dev/null
echo "peak RSS visiting all $songs songs: $(tail -1 "$tmp/rss") KiB"

# 1b. The same in a window under Xvfb: every song opened by a click and
# played for 2 s, back to the list by its button; the window is then closed.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    display=:$((90 + RANDOM % 9))
    Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    DISPLAY=$display SDL_AUDIODRIVER=dummy /usr/bin/time -f "%M" -o "$tmp/window_rss" \
        "$prog" --sdk manual 2>/dev/null &
    app_pid=$!
    wid=""
    for _ in $(seq 50); do
        wid=$(DISPLAY=$display xdotool search --name Rinjapel 2>/dev/null | head -1) && [ -n "$wid" ] && break
        sleep 0.2
    done
    click() { DISPLAY=$display xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep "$3"; }
    sleep 1
    click 240 200 1
    opened=0
    while read -r x y; do
        click "$x" "$y" 2
        [ "$opened" -eq 6 ] && [ -n "${MEASURE_SHOT:-}" ] && DISPLAY=$display import -window "$wid" "$MEASURE_SHOT"
        click 230 560 0.5
        opened=$((opened + 1))
    done <"$tmp/entries"
    # The program (the child of time) closes its window on SIGTERM.
    kill -TERM "$(pgrep -P "$app_pid")" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    echo "peak RSS in a window under Xvfb, $opened songs opened by clicks: $(tail -1 "$tmp/window_rss") KiB"
fi

# 2. The frame in which song 7 first sounds after the tap (frame 5 here).
read -r x7 y7 < <(sed -n 7p "$tmp/entries")
printf 'frames 1\ntap 240 200\nframes 1\ndown %s %s\nframes 3\n' "$x7" "$y7" >"$tmp/tap.txt"
"$prog" --headless --script "$tmp/tap.txt" --record "$tmp/tap.wav"
first=$( (sox "$tmp/tap.wav" -t dat - 2>/dev/null || true) | awk 'NR > 2 && ($2 > 0.0005 || $2 < -0.0005) { print NR - 3; exit }')
echo "tap in frame 5; first non-silent sample $first, in frame $((first / 800 + 1))"

# 3. Start-up to the first frame drawn, in a window under Xvfb (median of 9).
if command -v xvfb-run >/dev/null; then
    for _ in $(seq 9); do
        SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x800x24" "$prog" --frames 1 --timing 2>&1 |
            awk '/first frame drawn/ { print $5 }'
    done | sort -n | awk '{ v[NR] = $1 } END { print "window start-up to first frame (median of 9): " v[5] " ms" }'
fi
