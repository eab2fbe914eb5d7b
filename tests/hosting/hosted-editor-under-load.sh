#!/usr/bin/env bash
# Runs the hosted-editor tests again and again, each scenario in a process of
# its own, while busy processes load every CPU, and counts the runs that crash
# (killed by a signal) or fail. Run on demand after a change to the editor's
# life in hosts; the test command does not run it.
# usage: tests/hosting/hosted-editor-under-load.sh [build folder] [runs per format] [busy processes] [parallel runs] [formats]
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-50}"
busy="${3:-8}"
parallel="${4:-4}"
formats="${5:-VST3 LV2}"
program="$(find "$build/tests/hosting" -name plix_tests_hosting -type f -executable | head -n 1)"
[ -n "$program" ] || { echo "plix_tests_hosting is not built in $build"; exit 2; }

busy_pids=()
for _ in $(seq "$busy"); do
    yes >/dev/null &
    busy_pids+=($!)
done
trap 'kill "${busy_pids[@]}" 2>/dev/null' EXIT

logs="$(mktemp -d)"
echo "$busy busy processes; $runs runs of each hosted-editor scenario per format, $parallel at a time; logs in $logs"

run_one() {
    local filter="$1" log="$2"
    "$root/tests/common/run-with-display.sh" "$program" --gtest_filter="$filter" >"$log" 2>&1
    echo $?
}
export -f run_one
export root program

status=0
for format in $formats; do
    for openings in 2 8 100; do
        filter="Formats/HostedEditor.*/${format}_${openings}"
        results="$(seq "$runs" | xargs -P "$parallel" -I{} bash -c "run_one '$filter' '$logs/${format}_${openings}_{}.log'")"
        crashed="$(grep -cE '^(1[3-9][0-9]|2[0-9][0-9])$' <<<"$results")"
        failed="$(grep -cvE '^0$' <<<"$results")"
        echo "$format, $openings openings: $runs runs, $failed failed, $crashed of them crashed"
        [ "$failed" -eq 0 ] || status=1
    done
done
exit "$status"
