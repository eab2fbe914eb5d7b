#!/usr/bin/env bash
# The fuzz campaign: makes the two libFuzzer builds of the fuzz targets with clang (one without a
# sanitizer, to measure cost; one with AddressSanitizer and UBSan, for memory safety), runs every
# target for a stated time on the plain build, replays everything it found under the sanitizers
# (and fuzzes there too with --asan-time), replays each target's slowest input in the project's
# own Release build, and prints per target: its runs, its slowest input (time while fuzzing, and
# replayed in Release with its peak memory above the process's own) and what it found.
#
#   scripts/fuzz.sh [--time=SECONDS] [--long=SECONDS] [--asan-time=SECONDS] [--only=T1,T2]
#                   [--parallel=N] [--out=FOLDER] [--steps=build,fuzz,asan,report]
#
# --time: seconds per target (default 300); --long: seconds for skin_apply, skin_list and
# factory_archive (default 1200); --asan-time: seconds of fuzzing under the sanitizers after the
# replay there (default 0); --parallel: targets at once, one job each, under nice (default 4);
# --out: where corpora, findings and logs go (default build-fuzz/campaign); --steps: which steps
# to take (a later step works on what an earlier run left in --out).
# Seeds come from the Release build (PLIX_BUILD_DIR, default build; target plix_fuzz_seeds).
# Findings are the files crash-*, leak-*, oom-*, timeout-* and slow-unit-* in FOLDER/<target>/
# and FOLDER/<target>/asan/; FOLDER/<target>/slowest is the slowest input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"

time_each=300 time_long=1200 asan_time=0 parallel=4 only="" steps=build,fuzz,asan,report
out="$root/build-fuzz/campaign"
for argument in "$@"; do
    case "$argument" in
        --time=*)      time_each="${argument#*=}" ;;
        --long=*)      time_long="${argument#*=}" ;;
        --asan-time=*) asan_time="${argument#*=}" ;;
        --parallel=*)  parallel="${argument#*=}" ;;
        --only=*)      only="${argument#*=}" ;;
        --out=*)       out="$(realpath -m "${argument#*=}")" ;;
        --steps=*)     steps="${argument#*=}" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
    esac
done

clang="${PLIX_CLANG:-clang++-14}"
jobs="${PLIX_JOBS:-4}"
release="${PLIX_BUILD_DIR:-$root/build}"
plain="$root/build-fuzz/plain" asan="$root/build-fuzz/asan"
targets=(skin_apply skin_list factory_archive host_state preset_program preset_timbre preset_arpeggio preset_reverb
         preset_delay midi_control_map host_parameters_map settings_file midi_blocks)
long_targets=" skin_apply skin_list factory_archive "
if [ -n "$only" ]; then IFS=, read -r -a targets <<<"$only"; fi
stamp() { echo "== $(date +%T) $*"; }
step() { [[ ",$steps," == *",$1,"* ]]; }
seconds_for() { if [[ "$long_targets" == *" $1 "* ]]; then echo "$time_long"; else echo "$time_each"; fi; }

if ! echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' \
        | "$clang" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "$clang cannot link libFuzzer (Debian: apt-get install clang-14 libclang-rt-14-dev)"; exit 1
fi

if step build; then
    for kind in plain asan; do
        dir="$root/build-fuzz/$kind"
        sanitize=OFF; [ "$kind" = asan ] && sanitize=ON
        stamp "libFuzzer build ($kind) in $dir"
        # JUCE is compiled again with clang here: it must match the fuzzer's compiler and coverage.
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="${clang/++/}" \
              -DCMAKE_CXX_COMPILER="$clang" -DPLIX_FUZZ_LIBFUZZER=ON -DPLIX_SANITIZE=$sanitize -DPLIX_BUILD_TESTS=OFF \
              -DPLIX_BUILD_HOST_TESTS=OFF -DPLIX_BUILD_BENCHMARKS=OFF >/dev/null
        cmake --build "$dir" --parallel "$jobs" --target plix_fuzzers
    done
    stamp "Seeds and the replay programs in $release"
    [ -f "$release/CMakeCache.txt" ] || cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$release" --parallel "$jobs" --target plix_fuzzers
fi

seeds="$release/fuzz-seeds" saved="$root/tests/fuzz-corpus"
mkdir -p "$out"

# One target on the plain build for its time.
fuzz_target() {
    local t="$1" dir="$out/$1"
    mkdir -p "$dir/corpus" "$dir/data"
    rm -f "$dir/release-replay-all.log"
    local inputs=("$dir/corpus" "$seeds/$t")
    [ -d "$saved/$t" ] && inputs+=("$saved/$t")
    PLIX_DATA_DIR="$dir/data" PLIX_FUZZ_SLOWEST="$dir/slowest" nice -n 10 \
        "$plain/fuzz/plix_fuzz_$t" -max_total_time="$(seconds_for "$t")" -timeout=60 -rss_limit_mb=4096 -report_slow_units=1 \
        -print_final_stats=1 -artifact_prefix="$dir/" "${inputs[@]}" >"$dir/fuzz.log" 2>&1 || true
    rm -rf "$dir/data"
}

# Everything the target kept and found, once each under the sanitizers; then fuzzing there too when asked.
asan_target() {
    local t="$1" dir="$out/$1"
    mkdir -p "$dir/asan" "$dir/data" "$dir/findings"
    # libFuzzer replays folders only: the findings are gathered into one.
    for f in "$dir"/crash-* "$dir"/leak-* "$dir"/oom-* "$dir"/timeout-* "$dir"/slow-unit-* "$dir/slowest"; do
        [ -f "$f" ] && cp "$f" "$dir/findings/"
    done
    local found=("$dir/corpus" "$dir/findings" "$seeds/$t")
    [ -d "$saved/$t" ] && found+=("$saved/$t")
    local sanitizers=(env PLIX_DATA_DIR="$dir/data" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 nice -n 10)
    "${sanitizers[@]}" "$asan/fuzz/plix_fuzz_$t" -runs=0 -timeout=300 -rss_limit_mb=8192 -artifact_prefix="$dir/asan/" "${found[@]}" \
        >"$dir/asan-replay.log" 2>&1 || echo "ASan replay ended with $?" >>"$dir/asan-replay.log"
    if [ "$asan_time" -gt 0 ]; then
        "${sanitizers[@]}" "$asan/fuzz/plix_fuzz_$t" -max_total_time="$asan_time" -timeout=300 -rss_limit_mb=8192 \
            -print_final_stats=1 -artifact_prefix="$dir/asan/" "$dir/corpus" "$seeds/$t" >"$dir/asan-fuzz.log" 2>&1 || true
    fi
    rm -rf "$dir/data"
}

# The long ones first, so the short ones fill the other slots meanwhile.
ordered=()
for t in "${targets[@]}"; do [[ "$long_targets" == *" $t "* ]] && ordered+=("$t"); done
for t in "${targets[@]}"; do [[ "$long_targets" == *" $t "* ]] || ordered+=("$t"); done

in_parallel() {
    for t in "${ordered[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 5; done
        "$1" "$t" &
    done
    wait
}

if step fuzz; then
    stamp "Fuzzing ${#targets[@]} targets, $parallel at once, output in $out"
    in_parallel fuzz_target
fi
if step asan; then
    stamp "What was found, replayed under AddressSanitizer and UBSan"
    in_parallel asan_target
fi
step report || exit 0

# Everything the target kept and found, replayed in the Release build.
report_target() {
    local t="$1" dir="$out/$1"
    stat() { sed -n "s/^stat::$1: *//p" "$dir/fuzz.log" | tail -1; }
    local fuzzing_slowest replayed release_time="-" release_peak="-" findings="" n fastest peak
    fuzzing_slowest="$(cut -d, -f1 "$dir/slowest.txt" 2>/dev/null || echo -)"
    replayed=("$dir/corpus")
    for f in "$dir"/crash-* "$dir"/oom-* "$dir"/timeout-* "$dir"/slow-unit-* "$dir/slowest"; do
        [ -f "$f" ] && replayed+=("$f")
    done
    # Kept from an earlier report on the same campaign (the fuzz step removes it).
    grep -q " inputs replayed; " "$dir/release-replay-all.log" 2>/dev/null \
        || env -u PLIX_DATA_DIR nice -n 10 "$release/fuzz/plix_fuzz_$t" "${replayed[@]}" >"$dir/release-replay-all.log" 2>&1 || true
    # The five slowest of that pass, each again alone three times: the one whose fastest time is the
    # slowest is the target's slowest input (a single pass on a loaded machine has outliers).
    local best=0 candidate times
    while read -r _ candidate; do
        env -u PLIX_DATA_DIR "$release/fuzz/plix_fuzz_$t" "$candidate" "$candidate" "$candidate" >"$dir/release-replay.log" 2>&1 || true
        times="$(sed -n 's/^input .*: \([0-9.e+-]*\) s, peak +\([0-9.e+-]*\) MB$/\1 \2/p' "$dir/release-replay.log")"
        read -r fastest peak <<<"$(awk 'NR == 1 || $1 < f { f = $1 } $2 > p { p = $2 } END { print f, p }' <<<"$times")"
        if awk -v a="$fastest" -v b="$best" 'BEGIN { exit !(a > b) }'; then
            best="$fastest" release_time="$fastest s" release_peak="+$peak MB"
            cp "$candidate" "$dir/slowest-in-release"
        fi
    done < <(sed -n 's/^input \(.*\) ([0-9]* bytes): \([0-9.e+-]*\) s, peak.*/\2 \1/p' "$dir/release-replay-all.log" | sort -g | tail -n 5)
    for kind in crash leak oom timeout slow-unit; do
        n="$(find "$dir" "$dir/asan" -maxdepth 1 -name "$kind-*" 2>/dev/null | wc -l)"
        [ "$n" -gt 0 ] && findings+="$n $kind "
    done
    grep -q "ERROR: \(Address\|Leak\|UndefinedBehavior\)Sanitizer\|runtime error:" "$dir/asan-replay.log" "$dir"/asan-fuzz.log 2>/dev/null \
        && findings+="sanitizer report "
    echo "$t | $(seconds_for "$t") | $(stat number_of_executed_units) | $fuzzing_slowest | ${release_time:--} | ${release_peak:--} | $(stat peak_rss_mb) MB | ${findings:-none}" \
        >"$dir/report.line"
}

stamp "Everything kept and found, replayed in the Release build"
in_parallel report_target
echo "target | seconds | runs | slowest while fuzzing | slowest in Release (fastest of 3) | its peak memory | fuzzing peak RSS | findings"
for t in "${ordered[@]}"; do cat "$out/$t/report.line"; done
