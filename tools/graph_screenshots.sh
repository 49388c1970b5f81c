#!/bin/sh
# Draws the screenshots of docs/ made by the program itself, without a display:
# the main window with the example open, the residuals of the example's
# two-diode fit and the semi-log |I| view of a dark curve computed from the
# two-diode model. Under X11 (QT_QPA_PLATFORM=xcb) the main window is taken
# from the screen, with its floating tool windows.
#   tools/graph_screenshots.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
cli="$build/cli/junctiometer-cli"
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" analyse "$root/examples/rtc-france-33C.txt" --model two-diode -o "$work/example.ivm" >/dev/null
"$cli" render "$work/example.ivm" --view residuals -o "$root/docs/screenshot-residuals.png" --size 800x600

"$cli" compute --isc 0 --rp 2e4 --is1 2e-12 --n1 1.05 --is2 5e-9 --n2 2 --rs 0.4 \
    --from 0 --to 0.7 --points 36 -o "$work/dark.txt" >/dev/null
"$cli" analyse "$work/dark.txt" --model two-diode --weights relative -o "$work/dark.ivm" >/dev/null
"$cli" render "$work/dark.ivm" --view semilog -o "$root/docs/screenshot-semilog.png" --size 800x600

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/app/main_window_screenshot" \
    "$root/examples/rtc-france-33C.txt" "$root/docs/screenshot-main.png"
