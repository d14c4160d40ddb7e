#!/usr/bin/env bash
# What the app costs a battery, measured in a real window under Xvfb with
# SDL's software renderer and SDL's disk audio driver (writing to /dev/null
# at the pace of a real device), side by side in one run:
#   - CPU time of the window process over 20 s (a share of one core): the
#     idle title screen, a song playing, the simulated consent form up,
#     minimised (hidden where no window manager runs) while a song plays;
#   - ffplay -nodisp playing the same song file on the same audio driver,
#     and the ratio of the app's song figure to it;
#   - in a 1620 x 2160 window: peak memory after opening all 34 songs by
#     clicks, and CPU while a song plays there; the peak on two shorter
#     paths (song 7 alone, and a resize on song 7), and the brk heap's size;
#   - how long the audio device, resting after the silent title screen,
#     takes from the frame of the tap on a song to its first callback
#     (rinjapel --timing prints it).
# Not a test: it takes about three minutes. It installs nothing; it needs
# Xvfb, xdotool, xwininfo (x11-utils), jq and, for the comparison, ffplay
# (Debian's ffmpeg), and says which is missing.
#   bench/battery.sh [BUILD_DIR] [SECONDS]   (BATTERY_ONLY=big: the big window alone;
#   BATTERY_ONLY=small: all but the big window; BATTERY_DISPLAY=:N: the X display
#   it starts its server on, where others run beside it; else one of :70 to :89)
set -euo pipefail
build="${1:-build}"
secs="${2:-20}"
prog="$build/rinjapel"
assets="$build/assets"
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

for tool in Xvfb xdotool xwininfo jq; do
    command -v "$tool" >/dev/null || { echo "battery.sh needs $tool" >&2; exit 2; }
done
have_ffplay=1
command -v ffplay >/dev/null || { have_ffplay=0; echo "ffplay not found (Debian: ffmpeg): no comparison"; }

export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
# A store of its own: a consent answer kept from another run would hide the form.
export XDG_CONFIG_HOME="$tmp/config"
display=${BATTERY_DISPLAY:-:$((70 + RANDOM % 20))}
Xvfb "$display" -screen 0 1700x2300x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1

# Nanoseconds a process's threads have run so far.
run_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'
}

# The share of one core a process takes over the next $secs seconds, in %.
cpu_share() {
    local a b
    a=$(run_ns "$1")
    sleep "$secs"
    b=$(run_ns "$1")
    awk -v a="$a" -v b="$b" -v s="$secs" 'BEGIN { printf "%.2f", (b - a) / 1e9 / s * 100 }'
}

# Starts the program with its arguments; sets app and wid.
start_app() {
    "$prog" --assets "$assets" "$@" 2>"$tmp/app.err" &
    app=$!
    pids+=("$app")
    wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --pid "$app" --name Rinjapel 2>/dev/null | head -1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "no window" >&2; cat "$tmp/app.err" >&2; exit 1; }
    sleep 2
}

# The window process's peak resident memory so far.
peak_mb() {
    awk '/VmHWM/ { printf "%.1f MB", $2 / 1024 }' /proc/"$app"/status
}

# The resident part of its brk heap: a few MB while pictures (14 MB each at
# 1620 x 2160) are mapped on their own, and more where they went into it.
heap_mb() {
    awk '/^[0-9a-f]+-/ { name = $NF } /^Rss:/ && name == "[heap]" { printf "%.1f MB", $2 / 1024 }' \
        /proc/"$app"/smaps
}

stop_app() {
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
}

# The window at 1620 x 2160, moved to the screen's corner: where it grew
# from its first place, its lower part would be off the screen, and a click
# there would land on the screen's edge.
big_window() {
    xdotool windowsize "$wid" 1620 2160
    xdotool windowmove "$wid" 0 0
}

# A click at screen point (x, y), scaled to the window; then a pause.
scale=1
click() {
    xdotool mousemove --window "$wid" "$(awk -v v="$1" -v s="$scale" 'BEGIN { print int(v * s) }')" \
        "$(awk -v v="$2" -v s="$scale" 'BEGIN { print int(v * s) }')" click 1
    sleep "$3"
}

# The full list's entries in order: a point inside each entry's press area.
printf 'frames 1\ntap 240 200\nframes 1\ndump\n' | "$prog" --headless --assets "$assets" --script - |
    jq -r '.elements[] | select(.kind | test("^j[0-9]+$")) | "\(.bbox[0] + 20) \(.bbox[1] + 12)"' \
        >"$tmp/entries"
read -r x7 y7 < <(sed -n 7p "$tmp/entries")
song="$assets/songs/sound_7.ogg"

if [ "${BATTERY_ONLY:-}" != big ]; then
echo "CPU of the window process over $secs s (% of one core), $prog:"
start_app --sdk manual --timing
title=$(cpu_share "$app")
echo "  idle title screen:        $title"
click 240 200 1
click "$x7" "$y7" 2
wake=$(awk '/woken device/ { print $(NF - 4) " ms" }' "$tmp/app.err" | head -1)
playing=$(cpu_share "$app")
echo "  song 7 playing:           $playing"
how=minimised
xdotool windowminimize "$wid" 2>/dev/null || true
sleep 1
if xwininfo -id "$wid" | grep -q IsViewable; then
    # No window manager to iconify it: unmapped, the window is hidden.
    how="hidden (unmapped; no window manager)"
    xdotool windowunmap "$wid"
fi
sleep 1
away=$(cpu_share "$app")
echo "  $how, song 7 held: $away"
stop_app
echo "  first sound after the silent title, its frame to the woken device's first callback: ${wake:-no wake (the device did not rest)}"

start_app --sdk auto
sleep 3  # the simulated SDK shows its consent form after a short delay
consent=$(cpu_share "$app")
echo "  consent form up:          $consent"
stop_app

if [ "$have_ffplay" = 1 ]; then
    ffplay -nodisp -autoexit -loglevel quiet "$song" &
    ff=$!
    pids+=("$ff")
    sleep 2
    ffcpu=$(cpu_share "$ff")
    kill "$ff" 2>/dev/null || true
    wait "$ff" 2>/dev/null || true
    echo "  ffplay -nodisp, same file: $ffcpu"
    awk -v a="$playing" -v f="$ffcpu" 'BEGIN { if (f > 0) printf "  ratio song playing / ffplay: %.2f\n", a / f }'
fi
fi

[ "${BATTERY_ONLY:-}" = small ] && exit 0
echo "In a 1620 x 2160 window:"
start_app --sdk manual
big_window
sleep 2
scale=3.375
click 240 200 1
opened=0
while read -r x y; do
    click "$x" "$y" 1.5
    click 230 560 0.5  # the list button: back to the full list
    opened=$((opened + 1))
done <"$tmp/entries"
echo "  peak memory after opening $opened songs: $(peak_mb)"
click "$x7" "$y7" 2
echo "  song 7 playing, CPU over $secs s: $(cpu_share "$app")"
echo "  peak memory at the end: $(peak_mb); the heap: $(heap_mb)"
stop_app

# Shorter paths, each in a new process: song 7 alone opened after the
# resize, and song 7 opened in the small window and then resized.
start_app --sdk manual
big_window
sleep 2
click 240 200 1
click "$x7" "$y7" 3
echo "  peak memory, song 7 alone opened: $(peak_mb); the heap: $(heap_mb)"
stop_app
start_app --sdk manual
scale=1
click 240 200 1
click "$x7" "$y7" 1
big_window
sleep 3
echo "  peak memory, resized on song 7: $(peak_mb); the heap: $(heap_mb)"
stop_app
