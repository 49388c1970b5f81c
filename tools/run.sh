#!/usr/bin/env bash
# Starts the GUI on the bundled example measurement; without a display, runs
# the same analysis with the command line and writes its report and graph.
set -euo pipefail
build=${1:-build}
example="examples/rtc-france-33C.txt"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/app/junctiometer" "$example"
fi
out="out"
mkdir -p "$out"
echo "No display found: analysing $example with junctiometer-cli instead."
# The example was measured at 33 degrees C.
"$build/cli/junctiometer-cli" analyse "$example" --temp 306.15 -o "$out/example.ivm" \
    --plot "$out/example.png" | tee "$out/example-report.txt"
echo "Report: $out/example-report.txt, document: $out/example.ivm, graph: $out/example.png"
