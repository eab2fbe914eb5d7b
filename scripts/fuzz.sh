#!/usr/bin/env bash
# The fuzz campaign: makes the two libFuzzer builds of the fuzz targets with clang (one without a
# sanitizer, to measure cost; one with AddressSanitizer and UBSan, for memory safety), runs every
# target for a stated time on the plain build, replays everything it found under the sanitizers
# (and fuzzes there too with --asan-time), replays each target's slowest input in the project's
# own Release build, and prints per target: its runs, its slowest input (time while fuzzing, and
# replayed in Release with its peak memory above the process's own) and what it found.
#
#   scripts/fuzz.sh [--time=SECONDS] [--long=SECONDS] [--asan-time=SECONDS] [--only=T1,T2]
#                   [--parallel=N] [--out=FOLDER] [--no-build]
#
# --time: seconds per target (default 300); --long: seconds for skin_apply, skin_list and
# factory_archive (default 1200); --parallel: targets at once, one job each, under nice
# (default 4); --out: where corpora, findings and logs go (default build-fuzz/campaign).
# Seeds come from the Release build (PLIX_BUILD_DIR, default build; target plix_fuzz_seeds).
# Findings are the files crash-*, leak-*, oom-*, timeout-* and slow-unit-* in FOLDER/<target>/
# and FOLDER/<target>/asan/; FOLDER/<target>/slowest is the slowest input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"

time_each=300 time_long=1200 asan_time=0 parallel=4 only="" build_first=1
out="$root/build-fuzz/campaign"
for argument in "$@"; do
    case "$argument" in
        --time=*)      time_each="${argument#*=}" ;;
        --long=*)      time_long="${argument#*=}" ;;
        --asan-time=*) asan_time="${argument#*=}" ;;
        --parallel=*)  parallel="${argument#*=}" ;;
        --only=*)      only="${argument#*=}" ;;
        --out=*)       out="$(realpath -m "${argument#*=}")" ;;
        --no-build)    build_first=0 ;;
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

if ! echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' \
        | "$clang" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "$clang cannot link libFuzzer (Debian: apt-get install clang-14 libclang-rt-14-dev)"; exit 1
fi

if [ "$build_first" = 1 ]; then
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

# One target on the plain build for its time, then everything it found under the sanitizers.
run_target() {
    local t="$1" seconds="$2" dir="$out/$1"
    mkdir -p "$dir/corpus" "$dir/data" "$dir/asan"
    local inputs=("$dir/corpus" "$seeds/$t")
    [ -d "$saved/$t" ] && inputs+=("$saved/$t")
    PLIX_DATA_DIR="$dir/data" PLIX_FUZZ_SLOWEST="$dir/slowest" nice -n 10 \
        "$plain/fuzz/plix_fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -report_slow_units=1 \
        -print_final_stats=1 -artifact_prefix="$dir/" "${inputs[@]}" >"$dir/fuzz.log" 2>&1 || true
    # Every input kept and every finding, once each; then fuzzing there too when asked.
    local found=("$dir/corpus" "$seeds/$t")
    for f in "$dir"/crash-* "$dir"/leak-* "$dir"/oom-* "$dir"/timeout-* "$dir"/slow-unit-* "$dir/slowest"; do
        [ -f "$f" ] && found+=("$f")
    done
    rm -rf "$dir/data"; mkdir -p "$dir/data"
    PLIX_DATA_DIR="$dir/data" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 nice -n 10 \
        "$asan/fuzz/plix_fuzz_$t" -runs=0 -timeout=300 -rss_limit_mb=8192 -artifact_prefix="$dir/asan/" "${found[@]}" \
        >"$dir/asan-replay.log" 2>&1 || echo "ASan replay ended with $?" >>"$dir/asan-replay.log"
    if [ "$asan_time" -gt 0 ]; then
        PLIX_DATA_DIR="$dir/data" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 nice -n 10 \
            "$asan/fuzz/plix_fuzz_$t" -max_total_time="$asan_time" -timeout=300 -rss_limit_mb=8192 -print_final_stats=1 \
            -artifact_prefix="$dir/asan/" "$dir/corpus" "$seeds/$t" >"$dir/asan-fuzz.log" 2>&1 || true
    fi
    rm -rf "$dir/data"
}

stamp "Fuzzing ${#targets[@]} targets, $parallel at once, output in $out"
# The long ones first, so the short ones fill the other slots meanwhile.
ordered=()
for t in "${targets[@]}"; do [[ "$long_targets" == *" $t "* ]] && ordered+=("$t"); done
for t in "${targets[@]}"; do [[ "$long_targets" == *" $t "* ]] || ordered+=("$t"); done
for t in "${ordered[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 5; done
    seconds="$time_each"; [[ "$long_targets" == *" $t "* ]] && seconds="$time_long"
    run_target "$t" "$seconds" &
done
wait

stamp "The slowest inputs replayed in the Release build"
echo "target | seconds | runs | slowest while fuzzing | slowest in Release | its peak memory | fuzzing peak RSS | findings"
for t in "${ordered[@]}"; do
    dir="$out/$t"
    stat() { sed -n "s/^stat::$1: *//p" "$dir/fuzz.log" | tail -1; }
    seconds="$time_each"; [[ "$long_targets" == *" $t "* ]] && seconds="$time_long"
    fuzzing_slowest="$(cut -d, -f1 "$dir/slowest.txt" 2>/dev/null || echo -)"
    release_line="-"
    if [ -f "$dir/slowest" ]; then
        # Three replays of it alone; the worst time and memory of the three.
        env -u PLIX_DATA_DIR "$release/fuzz/plix_fuzz_$t" "$dir/slowest" "$dir/slowest" "$dir/slowest" >"$dir/release-replay.log" 2>&1 || true
        release_line="$(tail -1 "$dir/release-replay.log")"
    fi
    release_time="$(sed -n 's/.*slowest \([0-9.e+-]*\) s.*/\1 s/p' <<<"$release_line")"
    release_peak="$(sed -n 's/.*largest peak \(+[0-9.e+-]*\) MB.*/\1 MB/p' <<<"$release_line")"
    findings=""
    for kind in crash leak oom timeout slow-unit; do
        n="$(find "$dir" "$dir/asan" -maxdepth 1 -name "$kind-*" 2>/dev/null | wc -l)"
        [ "$n" -gt 0 ] && findings+="$n $kind "
    done
    grep -q "ERROR: \(Address\|Leak\|UndefinedBehavior\)Sanitizer\|runtime error:" "$dir/asan-replay.log" "$dir"/asan-fuzz.log 2>/dev/null \
        && findings+="sanitizer report "
    echo "$t | $seconds | $(stat number_of_executed_units) | $fuzzing_slowest | ${release_time:--} | ${release_peak:--} | $(stat peak_rss_mb) MB | ${findings:-none}"
done
