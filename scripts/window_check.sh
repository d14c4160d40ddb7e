#!/usr/bin/env bash
# What a parent meets in the desktop window, through the window's real event
# path under Xvfb (xdotool presses and moves the mouse, screenshots are read):
#   1. the consent form is not answered by a click, is answered by a press
#      held for a second (its button filling meanwhile), and is not asked
#      again when the window starts again;
#   2. song 7's seek knob pressed and slid right in small steps while held:
#      the knob stays under the pointer mid-drag, and after the release the
#      song goes on from there (the knob read from screenshots).
# Not a test: it takes about 25 s. It installs nothing; it needs Xvfb,
# xdotool and ImageMagick. Screenshots are kept in the folder it names.
#   scripts/window_check.sh [BUILD_DIR]   (WINDOW_DISPLAY=:N: its X display, else :123)
set -euo pipefail
build="${1:-build}"
prog="$build/rinjapel"
out=$(mktemp -d /tmp/rinjapel-window-check-XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "window_check.sh needs $tool" >&2; exit 2; }
done

display=${WINDOW_DISPLAY:-:123}
Xvfb "$display" -screen 0 1024x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/config"
sleep 1

# Starts the window (sets app, and wx wy: its top left corner on the screen).
start_app() {
    "$prog" --assets "$build/assets" "$@" 2>"$out/app.err" &
    app=$!
    pids+=("$app")
    local wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --pid "$app" --name Rinjapel 2>/dev/null | head -1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "no window" >&2; cat "$out/app.err" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    wx=$X wy=$Y
    sleep 1.5
}
stop_app() { kill -TERM "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }
# The pointer to screen point (x, y) of the app.
to() { xdotool mousemove $((wx + $1)) $((wy + $2)); }
shot() { import -window root -crop 480x640+"$wx"+"$wy" +repage "$out/$1.png"; }
# One pixel of a screenshot at the app's (x, y), as r,g,b.
pixel() { convert "$out/$1.png" -format "%[fx:int(255*u.r)],%[fx:int(255*u.g)],%[fx:int(255*u.b)]" -crop 1x1+"$2"+"$3" info:; }
# Whether the consent form stands in a screenshot: its yellow title bar.
form_up() { [ "$(pixel "$1" 420 165)" = "255,214,64" ]; }
# The knob's centre on the bar's row in a screenshot: the mean x of its
# orange-red pixels between the two times, on a row just above the bar
# (whose played part is orange too).
knob_x() {
    convert "$out/$1.png" -crop 210x1+140+529 +repage txt:- |
        awk -F'[,:() ]+' 'NR > 1 && $3 > 200 && $4 < 130 && $5 < 90 { s += $1 + 140; n++ } END { if (n) printf "%.0f", s / n; else print "none" }'
}

echo "1. The consent form (auto SDK), store in $XDG_CONFIG_HOME:"
start_app
shot form
form_up form && echo "   the form is up" || { echo "   FAILED: no form"; exit 1; }
to 240 456
xdotool click 1
sleep 0.5
shot form-clicked
form_up form-clicked && echo "   a click on \"Tidak setuju\" leaves it up" || echo "   FAILED: a click answered it"
xdotool mousedown 1
sleep 0.5
shot form-held
echo "   held half a second: the button's left end $(pixel form-held 80 456), its right end $(pixel form-held 400 456)"
sleep 0.8
xdotool mouseup 1
sleep 0.6
shot form-answered
form_up form-answered && echo "   FAILED: still up after a held second" || echo "   held a second: the form is gone"
stop_app
echo "   kept: $(tr '\n' ' ' <"$XDG_CONFIG_HOME/rinjapel/device-store")"
start_app
sleep 1.5
shot restarted
form_up restarted && echo "   FAILED: the form is back after a restart" || echo "   started again: no form"

echo "2. Song 7's knob dragged in small steps:"
to 240 200; xdotool click 1; sleep 0.5
to 30 245; xdotool click 1; sleep 3.5
shot before-drag
start=$(knob_x before-drag)
echo "   after 3.5 s the knob is at x=$start"
[ "$start" != none ] || { echo "   FAILED: no knob on the screen"; exit 1; }
to "$start" 533
xdotool mousedown 1
sleep 0.2
x=$start
for i in 1 2 3 4 5 6 7 8; do
    x=$((x + 8))
    to "$x" 533
    sleep 0.15
done
shot mid-drag
echo "   mid-drag, the pointer at x=$x: the knob at x=$(knob_x mid-drag)"
xdotool mouseup 1
sleep 1
shot released
echo "   a second after the release: the knob at x=$(knob_x released) (a knob at the bar's start, x=149, would be the fault)"
stop_app
echo "screenshots: $out"
