#!/usr/bin/env bash
# Runs every fuzz target (built by `make fuzz`) for a while on a fixed seed,
# under AddressSanitizer and UndefinedBehaviorSanitizer:
#   fuzz/run.sh [BUILD_DIR [SECONDS [TARGET...]]]
# Each target starts from its corpus in fuzz/corpus/<target>/ and from seeds
# made from the test fixtures (tests/data) and the examples (examples/); what
# it learns goes to BUILD_DIR/fuzz/work/<target>/ (emptied first, so that a run
# is repeatable). A finding stops the run with the target's report and its
# input in BUILD_DIR/fuzz/findings/; add that input to the target's corpus
# with a regression test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_document fuzz_settings fuzz_text_import fuzz_clipboard fuzz_expression fuzz_graph)
fi

seeds=$build/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_document,fuzz_settings,fuzz_text_import,fuzz_clipboard,fuzz_expression,fuzz_graph}

# Documents as they are; their graph sections (the 35616 bytes before the
# 32-byte end marker) as graph records and as "plotdef.par" files.
for doc in "$root"/tests/data/ivm/*.ivm; do
    name=$(basename "$doc" .ivm)
    cp "$doc" "$seeds/fuzz_document/$name"
    size=$(stat -c %s "$doc")
    if [ "$size" -ge 35648 ]; then
        tail -c 35648 "$doc" | head -c 35616 > "$seeds/fuzz_graph/$name"
        { printf '\001'; cat "$seeds/fuzz_graph/$name"; } > "$seeds/fuzz_settings/plotdef-$name"
    fi
done
# Text files with each delimiter setting (first bytes: delimiter, skip and
# titles, columns), and as clipboard text (first bytes: the cell).
for text in "$root"/examples/*.txt; do
    name=$(basename "$text" .txt)
    { printf '\000\004\001'; cat "$text"; } > "$seeds/fuzz_text_import/$name-tab"
    { printf '\002\000\001'; tr '\t' ' ' < "$text"; } > "$seeds/fuzz_text_import/$name-space"
    { printf '\001\004\003'; tr '\t' ';' < "$text"; } > "$seeds/fuzz_text_import/$name-semicolon"
    { printf '\003\001'; cat "$text"; } > "$seeds/fuzz_clipboard/$name"
    head -c 2000 "$text" > "$seeds/fuzz_expression/$name"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
    work=$build/fuzz/work/$target
    findings=$build/fuzz/findings
    rm -rf "$work"
    mkdir -p "$work" "$findings" "$root/fuzz/corpus/$target"
    case $target in
        fuzz_document) max_len=340000 ;;
        fuzz_graph | fuzz_settings) max_len=36000 ;;
        *) max_len=65536 ;;
    esac
    echo "== $target: $seconds s"
    if ! "$build/fuzz/$target" -seed=1 -max_total_time="$seconds" -timeout=20 \
            -rss_limit_mb=2560 -max_len=$max_len -print_final_stats=1 \
            -artifact_prefix="$findings/$target-" \
            "$work" "$root/fuzz/corpus/$target" "$seeds/$target" 2>"$build/fuzz/$target.log"; then
        tail -n 60 "$build/fuzz/$target.log"
        echo "== $target: FINDING (input in $findings)" >&2
        status=1
        continue
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' "$build/fuzz/$target.log" || true
done
exit $status
