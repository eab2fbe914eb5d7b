#!/usr/bin/env bash
# Runs the tests whose verdict depends on rendered sound many times and counts
# the failures: a test that fails now and then by chance shows here, not in CI.
# On demand only (not part of CI): 200 runs take a while.
#
# usage: tests/repeat-sound-tests.sh [-n runs] [-j parallel] [-t minutes] [-b build-folder] [-s] [program...]
#   -n  runs of each program (200)
#   -j  runs at the same time (2; the runs are niced)
#   -t  start no run after this many minutes (on a busy machine fewer runs are made: the summary says how many)
#   -b  the build folder holding tests/plix_tests_* (build)
#   -s  a different PLIX_TEST_SEED for every run: shows how far the figures move
#       with the voices' start phases, so how much margin a seeded pass has
#   program: engine, processor, hosting (all three when none is named)
#
# Each run's output is kept under <build>/repeat-sound-tests/<program>/run<i>.log.
set -u

runs=200
parallel=2
build=build
varySeed=0
minutes=0

while getopts "n:j:t:b:s" option; do
    case "$option" in
        n) runs="$OPTARG" ;;
        j) parallel="$OPTARG" ;;
        t) minutes="$OPTARG" ;;
        b) build="$OPTARG" ;;
        s) varySeed=1 ;;
        *) sed -n '5,14p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

here="$(cd "$(dirname "$0")" && pwd)"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(engine processor hosting)

# The sound-dependent tests of each program (GoogleTest filters).
filterFor() {
    case "$1" in
        engine)    echo "SynthLayer*:SynthVoice*:MorvantaCore*:FirstChord*:SilenceSkipping*:Arpeggiator.*" ;;
        processor) echo "Bank/*:FactoryBank*:FactoryTimbres*:MorvantaFirstSound*:MorvantaAudioBlock*:MorvantaArpeggiatorPlayback*:MorvantaState*" ;;
        hosting)   echo "HostedSound*" ;;
        *)         return 1 ;;
    esac
}

# One run: its exit status and log; prints "<run> <status>", or "<run> skipped" past the time limit.
runOnce() {
    local program="$1" run="$2" folder="$3" filter="$4" seed="$5"
    if [ "$stopAt" -gt 0 ] && [ "$(date +%s)" -ge "$stopAt" ]; then
        echo "$run skipped"
        return
    fi
    local command=("$build/tests/plix_tests_$program")
    [ "$program" = hosting ] && command=("$build/tests/hosting/plix_tests_hosting_artefacts/Release/plix_tests_hosting")
    # The hosted editors need a display: a private one, as under CTest.
    [ "$program" = hosting ] && command=("$here/common/run-with-display.sh" "${command[@]}")
    if [ "$seed" != - ]; then
        PLIX_TEST_SEED="$seed" nice -n 10 "${command[@]}" --gtest_filter="$filter" > "$folder/run$run.log" 2>&1
    else
        nice -n 10 "${command[@]}" --gtest_filter="$filter" > "$folder/run$run.log" 2>&1
    fi
    echo "$run $?"
}
export -f runOnce
stopAt=0
[ "$minutes" -gt 0 ] && stopAt=$(( $(date +%s) + minutes * 60 ))
export build here stopAt

status=0
summary=()

for program in "${programs[@]}"; do
    if ! filter="$(filterFor "$program")"; then
        echo "unknown program: $program" >&2
        exit 2
    fi
    folder="$build/repeat-sound-tests/$program"
    rm -rf "$folder"
    mkdir -p "$folder"
    started=$(date +%s)
    echo "== plix_tests_$program, $runs runs, $parallel at a time, filter $filter"

    results="$(for ((i = 1; i <= runs; ++i)); do
                   seed=-
                   [ "$varySeed" -eq 1 ] && seed="$i"
                   echo "$program $i $folder $filter $seed"
               done | xargs -P "$parallel" -L 1 bash -c 'runOnce "$@"' _)"
    made=$(awk '$2 != "skipped"' <<<"$results" | wc -l)
    failures=$(awk '$2 != "skipped" && $2 != 0' <<<"$results" | wc -l)
    seconds=$(( $(date +%s) - started ))

    # Which tests failed, and how often.
    failedTests="$(grep -h '^\[  FAILED  \] [A-Za-z]' "$folder"/run*.log 2>/dev/null \
                   | grep -v ' listed below' | sed 's/ (.*//; s/, where .*//' | sort | uniq -c | sort -rn)"
    ran="$(grep -h '^\[==========\] .* ran' "$folder/run1.log" | sed 's/^\[==========\] //; s/ (.*//')"
    line="plix_tests_$program: $failures of $made runs failed ($seconds s; each run: ${ran:-no tests})"
    [ "$made" -lt "$runs" ] && line="$line; $((runs - made)) of $runs runs not started (time limit)"
    summary+=("$line")
    echo "$line"
    [ -n "$failedTests" ] && echo "$failedTests"
    [ "$failures" -ne 0 ] && status=1
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
