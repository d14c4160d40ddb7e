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
# A tap at a named point of tests/screen_points.json, as a script line.
points="$(dirname "$0")/screen_points.json"
tap_on() { jq -r --arg name "$1" '.points[$name] | "tap \(.x) \(.y)"' "$points"; }
open_7="frames 1
$(tap_on start)
frames 1
$(tap_on song_7)"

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

# Reduced motion: the app is told, and each screen stands still while
# nothing is pressed (its decorations do not move, nothing flashes; the
# list is looked at once its banner has taken its place).
printf 'frames 2\nscreenshot %s/still1.png\nframes 120\nscreenshot %s/still2.png\ntap 240 200\nframes 300\nscreenshot %s/still3.png\nframes 120\nscreenshot %s/still4.png\ndump\n' "$tmp" "$tmp" "$tmp" "$tmp" |
    "$prog" --headless --reduced-motion --script - >"$tmp/dump" 2>"$tmp/err"
check "reduced motion reaches the app" grep -q '"reduced_motion":true' "$tmp/dump"
check "the title screen stands still" cmp -s "$tmp/still1.png" "$tmp/still2.png"
check "the list stands still" cmp -s "$tmp/still3.png" "$tmp/still4.png"

# An unknown option.
"$prog" --bogus 2>"$tmp/err" >/dev/null; rc=$?
check "unknown option exits 2" test "$rc" -eq 2
check "unknown option named" grep -q "unknown option --bogus" "$tmp/err"

# A song opened from the title screen sounds in the recording, and the
# screenshot is a 480 x 640 PNG; the dump is one JSON line.
printf '%s\nframes 120\nscreenshot %s/song.png\ndump\n' "$open_7" "$tmp" |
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
printf 'frames 1\n%s\nframes 1\nscreenshot %s/after.png\n' "$(tap_on title_exit)" "$tmp" | "$prog" --headless --script -; rc=$?
check "exit button ends the run" test "$rc" -eq 0 -a ! -e "$tmp/after.png"

# ---- Bad files and input: each ends with its one line (and exit status),
# within a time and a memory limit that catch a hang or a file read whole.
assets="$(cd "$(dirname "$prog")" && pwd)/assets"
if ldd "$prog" | grep -q libasan; then memory_cap=unlimited; else memory_cap=1000000; fi  # KiB

# bounded NAME STATUS LINE COMMAND...: runs the command with stdin from
# $tmp/in (or nothing), under the limits; checks its status and that stderr
# is that one line (a fixed string) and no longer than 200 bytes.
bounded() {
    local name="$1" want="$2" line="$3"
    shift 3
    (ulimit -v "$memory_cap"; timeout 60 "$@" <"${stdin_file:-/dev/null}" >"$tmp/out" 2>"$tmp/err"); local rc=$?
    check "$name: exit $want" test "$rc" -eq "$want"
    check "$name: one line" test "$(wc -l <"$tmp/err")" -eq 1
    check "$name: names it" grep -qF -- "$line" "$tmp/err"
    check "$name: a short line" test "$(wc -c <"$tmp/err")" -le 200
}

# An assets folder of links to the built one, with its own songs folder
# and no catalogue (each case puts its own).
fresh_assets() {
    rm -rf "$tmp/a"
    mkdir -p "$tmp/a/songs"
    ln -s "$assets/fonts" "$tmp/a/fonts"
    ln -s "$assets/art" "$tmp/a/art"
    ln -s "$assets"/songs/* "$tmp/a/songs/"
    rm "$tmp/a/songs/catalogue.tsv"
}
open_song_7="$tmp/song7.txt"
printf '%s\nframes 2\nscreenshot %s/p.png\n' "$open_7" "$tmp" >"$open_song_7"

bounded "script a folder" 2 "script $tmp is a directory" "$prog" --headless --script "$tmp"
bounded "script a device" 2 "script /dev/zero is not a regular file" "$prog" --headless --script /dev/zero
mkfifo "$tmp/fifo"
bounded "script a pipe" 2 "script $tmp/fifo is not a regular file" "$prog" --headless --script "$tmp/fifo"
(ulimit -v "$memory_cap"; yes dump | timeout 60 "$prog" --headless --script - >"$tmp/out" 2>"$tmp/err"); rc=$?
check "endless standard input: exit 2" test "$rc" -eq 2
check "endless standard input: named" grep -qxF "rinjapel: script from standard input is larger than 32 MiB" "$tmp/err"
check "endless standard input: nothing run" test ! -s "$tmp/out"
stdin_file=/dev/zero bounded "endless standard input with no newline" 2 \
    "script from standard input is larger than 32 MiB" "$prog" --headless --script -
head -c 60000 /dev/zero | tr '\0' 'x' >"$tmp/word.txt"
bounded "a 60 KB unknown word" 2 "line 1: unknown command '$(printf 'x%.0s' $(seq 80))...'" \
    "$prog" --headless --script "$tmp/word.txt"
head -c 20000000 /dev/zero | tr '\0' 'x' >"$tmp/word.txt"
bounded "a 20 MB line" 2 "line 1: longer than 65536 bytes" "$prog" --headless --script "$tmp/word.txt"
printf 'frames 1\n\033]0;title\007\n' >"$tmp/ctl.txt"
bounded "control bytes echoed" 2 "line 2: unknown command '\x1b]0;title\x07'" "$prog" --headless --script "$tmp/ctl.txt"
"$prog" --frames 99999999999999999999999 2>"$tmp/err"; rc=$?
check "frames beyond a whole number: exit 2" test "$rc" -eq 2
check "frames beyond a whole number: named" grep -qxF "rinjapel: --frames takes a whole number from 0" "$tmp/err"
bounded "assets missing" 2 "assets folder $tmp/none is missing" "$prog" --headless --assets "$tmp/none"
mkdir "$tmp/empty"
bounded "assets empty" 2 "assets folder $tmp/empty has no songs/, art/, fonts/" "$prog" --headless --assets "$tmp/empty"

# Writing: a target that is no regular file or new path is refused at once
# (a pipe with no reader would block); a write that fails (a file-size limit
# stands in for a full disk) is one line and exit 1, and leaves no file,
# not even part of one; an existing file stays as it was.
printf 'frames 2\n' >"$tmp/two.txt"
bounded "record to a pipe" 1 "cannot write $tmp/fifo: not a regular file" \
    "$prog" --headless --script "$tmp/two.txt" --record "$tmp/fifo"
printf 'frames 1\nscreenshot /dev/full\n' >"$tmp/full.txt"
bounded "screenshot to a device" 1 "line 2: cannot write /dev/full: not a regular file" \
    "$prog" --headless --script "$tmp/full.txt"
# limited BLOCKS COMMAND...: the command with files capped at BLOCKS.
printf '#!/bin/sh\ntrap "" XFSZ\nulimit -f "$1"\nshift\nexec "$@"\n' >"$tmp/limited"
chmod +x "$tmp/limited"
mkdir "$tmp/w"
printf 'frames 600\n' >"$tmp/ten.txt"
bounded "record to a full disk" 1 "cannot write $tmp/w/song.wav: File too large" \
    "$tmp/limited" 64 "$prog" --headless --script "$tmp/ten.txt" --record "$tmp/w/song.wav"
check "record to a full disk: no file left" test -z "$(ls -A "$tmp/w")"
printf 'frames 1\nscreenshot %s/w/shot.png\n' "$tmp" >"$tmp/shot.txt"
echo kept >"$tmp/w/shot.png"
bounded "screenshot to a full disk" 1 "line 2: cannot write $tmp/w/shot.png: File too large" \
    "$tmp/limited" 4 "$prog" --headless --script "$tmp/shot.txt"
check "screenshot to a full disk: the old file kept" test "$(ls -A "$tmp/w")" = shot.png -a "$(cat "$tmp/w/shot.png")" = kept

# A script of a million lines runs, its memory bounded; a byte-order mark
# before it is skipped.
{ printf '\357\273\277'; yes 'move 1 1' | head -n 1000000; echo dump; } >"$tmp/long.txt"
(ulimit -v "$memory_cap"; timeout 60 "$prog" --headless --script "$tmp/long.txt" >"$tmp/out" 2>"$tmp/err"); rc=$?
check "a million lines run" test "$rc" -eq 0 -a "$(wc -l <"$tmp/out")" -eq 1 -a ! -s "$tmp/err"

# Content: the catalogue as a folder, as a pipe, and a song's title of most
# of a megabyte; a page picture of 2 GiB. The song's page opens and draws.
fresh_assets
mkdir "$tmp/a/songs/catalogue.tsv"
bounded "catalogue a folder" 0 "catalogue $tmp/a/songs/catalogue.tsv is a directory" \
    "$prog" --headless --assets "$tmp/a" --script "$open_song_7"
fresh_assets
mkfifo "$tmp/a/songs/catalogue.tsv"
bounded "catalogue a pipe" 0 "catalogue $tmp/a/songs/catalogue.tsv is not a regular file" \
    "$prog" --headless --assets "$tmp/a" --script "$open_song_7"
fresh_assets
head -c 900000 /dev/zero | tr '\0' 'W' >"$tmp/title.txt"
awk -F '\t' -v OFS='\t' 'NR == FNR { long = $0; next } $1 == 7 { $3 = long } { print }' \
    "$tmp/title.txt" "$assets/songs/catalogue.tsv" >"$tmp/a/songs/catalogue.tsv"
bounded "a title of 900 KB" 0 "the title is longer than 120 bytes (cut)" \
    "$prog" --headless --assets "$tmp/a" --script "$open_song_7"
check "a title of 900 KB: the page drawn" sh -c "file '$tmp/p.png' | grep -q 'PNG image data, 480 x 640'"
fresh_assets
rm "$tmp/a/art"
mkdir "$tmp/a/art"
ln -s "$assets"/art/* "$tmp/a/art/"
theme=$(awk -F '\t' '$1 == 7 { print $4 }' "$assets/songs/catalogue.tsv")
rm "$tmp/a/art/page_$theme.svg"
truncate -s 2G "$tmp/a/art/page_$theme.svg"
ln -s "$assets/songs/catalogue.tsv" "$tmp/a/songs/"
bounded "a picture of 2 GiB" 0 "art/page_$theme.svg: is larger than 4 MiB" \
    "$prog" --headless --assets "$tmp/a" --script "$open_song_7"
rm -rf "$tmp/a"

# No display: one line pointing to --headless.
env -u DISPLAY -u WAYLAND_DISPLAY "$prog" 2>"$tmp/err"; rc=$?
check "no display fails" test "$rc" -ne 0
check "no display points to --headless" grep -q -- "--headless" "$tmp/err"
check "no display: one line" test "$(wc -l <"$tmp/err")" -eq 1

# The consent form declined headless: nothing is kept in the user's config
# folder; with --store FILE the answer is kept there, and the next run with
# the same store loads no form.
decline='frames 120\ndown 240 456\nframes 60\nup\nframes 2\ndump\n'
printf "$decline" | XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home" "$prog" --headless --sdk auto --script - >/dev/null 2>&1
check "a headless run keeps nothing" test ! -e "$tmp/config" -a ! -e "$tmp/home/.config"
printf "$decline" | "$prog" --headless --sdk auto --store "$tmp/store" --script - >/dev/null 2>&1
check "--store keeps the answer" grep -qx 'ads.consent_type=3' "$tmp/store"
printf 'frames 180\ndump\n' | "$prog" --headless --sdk auto --store "$tmp/store" --script - >"$tmp/dump" 2>&1
check "the kept answer: no form at the next start" grep -q '"consent_form":false' "$tmp/dump"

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
    # The keyboard in the window: Tab focuses the exit button, the first in
    # reading order, and Enter presses it: the app ends and the program with it.
    if command -v xdotool >/dev/null; then
        SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 600x800x24" sh -c '
            "$0" --sdk manual --frames 100000 & p=$!
            w=$(xdotool search --sync --name "^Rinjapel" | head -1)
            sleep 1
            xdotool windowfocus --sync "$w" key --window "$w" Tab
            sleep 0.5
            xdotool key --window "$w" Return
            wait "$p"' "$prog" 2>"$tmp/err"; rc=$?
        check "window: Tab and Enter press the exit button" test "$rc" -eq 0
    fi
fi

# F11 on an X server with no window manager: the window fills the screen,
# and a second F11 gives it back its size and place.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null; then
    Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    export_display=":$(cat "$tmp/display")"
    DISPLAY="$export_display" SDL_AUDIODRIVER=dummy "$prog" --frames 1200 2>/dev/null &
    app=$!
    wid=""
    for _ in $(seq 50); do
        wid=$(DISPLAY="$export_display" xdotool search --pid "$app" --name Rinjapel 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    geometry() {  # the window's place and size, as the X server has them
        DISPLAY="$export_display" xwininfo -id "$wid" |
            awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                 /Width/ { w = $NF } /Height/ { h = $NF } END { print w "x" h "+" x "+" y }'
    }
    before=$(geometry)
    DISPLAY="$export_display" xdotool key --window "$wid" F11
    sleep 1
    check "F11 with no window manager fills the screen" test "$(geometry)" = "800x900+0+0"
    DISPLAY="$export_display" xdotool key --window "$wid" F11
    sleep 1
    check "a second F11 gives the window back" test "$(geometry)" = "$before" -a "${before%%+*}" = 480x640
    kill "$app" "$xvfb" 2>/dev/null
    wait "$app" "$xvfb" 2>/dev/null
fi

# The install holds the program and only the assets, which it finds.
build_dir=$(dirname "$prog")
if [ -f "$build_dir/cmake_install.cmake" ]; then
    "$cmake_cmd" --install "$build_dir" --prefix "$tmp/inst" >/dev/null; rc=$?
    share="$tmp/inst/share/rinjapel"
    check "install runs" test "$rc" -eq 0
    check "install holds the assets" test -d "$share/art" -a -d "$share/fonts" -a -f "$share/songs/catalogue.tsv" -a -f "$share/icon/rinjapel.png"
    check "install holds the notice and the licence" test -f "$share/NOTICE.txt" -a -f "$tmp/inst/share/doc/rinjapel/LICENSE" -a -f "$tmp/inst/share/doc/rinjapel/NOTICE"
    check "install holds no CMake files" test -z "$(ls -A "$share" | grep -vxE 'art|fonts|icon|songs|NOTICE.txt')"
    printf '%s\nframes 2\ndump\n' "$open_7" |
        "$tmp/inst/bin/rinjapel" --headless >"$tmp/dump" 2>"$tmp/err"
    check "installed program finds its assets" grep -q '"sound":"sound_7"' "$tmp/dump"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
