#!/usr/bin/env bash
# The program as a user runs it: command line, script errors, recording,
# screenshots, no display, and a real window under Xvfb.
set -u
prog="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION...
    local name="$1"
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}

# A bad script line: one line naming it, exit 2, nothing run.
printf 'frames 1\nscreenshot %s/never.png\njump 3\n' "$tmp" >"$tmp/bad.txt"
"$prog" --headless --script "$tmp/bad.txt" 2>"$tmp/err"; rc=$?
check "bad script exits 2" test "$rc" -eq 2
check "bad script names its line" grep -q "line 3: unknown command 'jump'" "$tmp/err"
check "bad script runs nothing" test ! -e "$tmp/never.png"
check "bad script: one line" test "$(wc -l <"$tmp/err")" -eq 1

# An unknown option.
"$prog" --bogus 2>"$tmp/err" >/dev/null; rc=$?
check "unknown option exits 2" test "$rc" -eq 2
check "unknown option named" grep -q "unknown option --bogus" "$tmp/err"

# A song opened from the title screen sounds in the recording, and the
# screenshot is a 480 x 640 PNG; the dump is one JSON line.
printf 'frames 1\ntap 240 200\nframes 1\ntap 30 245\nframes 120\nscreenshot %s/song.png\ndump\n' "$tmp" |
    "$prog" --headless --script - --record "$tmp/song.wav" >"$tmp/dump" 2>"$tmp/err"; rc=$?
check "headless run exits 0" test "$rc" -eq 0
check "dump is one line" test "$(wc -l <"$tmp/dump")" -eq 1
check "dump names the song's voice" grep -q '"sound":"sound_7"' "$tmp/dump"
check "screenshot is a PNG" sh -c "file '$tmp/song.png' | grep -q 'PNG image data, 480 x 640'"
if command -v soxi >/dev/null; then
    check "recording is 48 kHz stereo" sh -c "soxi -r '$tmp/song.wav' | grep -qx 48000 && soxi -c '$tmp/song.wav' | grep -qx 2"
    check "recording lasts the frames run" sh -c "soxi -s '$tmp/song.wav' | grep -qx $((126 * 800))"
    peak=$(sox "$tmp/song.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    check "recording is heard and not clipped" awk -v p="$peak" 'BEGIN { exit !(p > 0.05 && p < 0.89) }'
fi

# A scale-2 screenshot.
printf 'frames 2\nscreenshot %s/big.png\n' "$tmp" | "$prog" --headless --scale 2 --script -
check "scale 2 screenshot" sh -c "file '$tmp/big.png' | grep -q 'PNG image data, 960 x 1280'"

# The exit button ends the app: the driver exits 0 at once.
printf 'frames 1\ntap 30 30\nframes 1\nscreenshot %s/after.png\n' "$tmp" | "$prog" --headless --script -; rc=$?
check "exit button ends the run" test "$rc" -eq 0 -a ! -e "$tmp/after.png"

# No display: one line pointing to --headless.
env -u DISPLAY -u WAYLAND_DISPLAY "$prog" 2>"$tmp/err"; rc=$?
check "no display fails" test "$rc" -ne 0
check "no display points to --headless" grep -q -- "--headless" "$tmp/err"
check "no display: one line" test "$(wc -l <"$tmp/err")" -eq 1

# A real window under Xvfb runs its frames and closes.
if command -v xvfb-run >/dev/null; then
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x800x24" "$prog" --frames 30 2>"$tmp/err"; rc=$?
    check "window under Xvfb runs and closes" test "$rc" -eq 0
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
