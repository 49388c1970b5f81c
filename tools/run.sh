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
if "$build/cli/junctiometer-cli" --help 2>/dev/null | grep -q '^  analyse'; then
    "$build/cli/junctiometer-cli" analyse "$example" -o "$out/example.ivm" \
        --plot "$out/example.png" | tee "$out/example-report.txt"
    echo "Report: $out/example-report.txt, document: $out/example.ivm, graph: $out/example.png"
else
    # Until the analysis command exists, show the model at the example's voltages.
    "$build/cli/junctiometer-cli" model --id 82 --params 0.76,50,3e-7,1.5,1e-6,2,0.036 \
        --extra 0,306,-10,10,1.12,0,0,0 -- -0.2 0 0.2 0.4 0.5 0.55 0.59 | tee "$out/example-report.txt"
    echo "Report: $out/example-report.txt"
fi
