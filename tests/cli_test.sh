#!/usr/bin/env bash
# The program as a user runs it: command line, script errors, recording,
# screenshots, no display, and a real window under Xvfb.
set -u
prog="$1"
cmake_cmd="${2:-cmake}"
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

# --headless with no --script reads a script piped in; at a terminal it
# says in one line what to give, and runs nothing.
printf 'frames 2\ndump\n' | "$prog" --headless >"$tmp/dump" 2>"$tmp/err"; rc=$?
check "piped script runs" sh -c "test $rc -eq 0 && grep -q '\"frame\":2' '$tmp/dump'"
if command -v script >/dev/null; then
    script -qec "'$prog' --headless" /dev/null </dev/null >"$tmp/err" 2>&1; rc=$?
    check "headless at a terminal fails" test "$rc" -eq 2
    check "headless at a terminal names --script" grep -q -- "--script FILE" "$tmp/err"
    check "headless at a terminal: one line" test "$(tr -d '\r' <"$tmp/err" | grep -c .)" -eq 1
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
    # With the real audio drivers: on a machine with no sound card, one line
    # of the app's own and none of the sound library's.
    # (A sanitizer build's leak checker keeps its own report of suppressions to itself.)
    LSAN_OPTIONS="${LSAN_OPTIONS:-}:print_suppressions=0" \
        xvfb-run -a -s "-screen 0 600x800x24" "$prog" --frames 5 2>"$tmp/err"; rc=$?
    check "window with real audio drivers runs" test "$rc" -eq 0
    check "no sound library lines" sh -c "! grep -q '^ALSA lib' '$tmp/err'"
    check "at most one audio line" test "$(grep -c . "$tmp/err")" -le 1
fi

# The install holds the program and only the assets, which it finds.
build_dir=$(dirname "$prog")
if [ -f "$build_dir/cmake_install.cmake" ]; then
    "$cmake_cmd" --install "$build_dir" --prefix "$tmp/inst" >/dev/null; rc=$?
    share="$tmp/inst/share/rinjapel"
    check "install runs" test "$rc" -eq 0
    check "install holds the assets" test -d "$share/art" -a -d "$share/fonts" -a -f "$share/songs/catalogue.tsv" -a -f "$share/icon/rinjapel.png"
    check "install holds no CMake files" test -z "$(ls -A "$share" | grep -vxE 'art|fonts|icon|songs')"
    printf 'frames 1\ntap 240 200\nframes 1\ntap 30 245\nframes 2\ndump\n' |
        "$tmp/inst/bin/rinjapel" --headless >"$tmp/dump" 2>"$tmp/err"
    check "installed program finds its assets" grep -q '"sound":"sound_7"' "$tmp/dump"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
