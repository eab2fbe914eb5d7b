#!/usr/bin/env bash
# Installs what is missing, builds everything (Release) and runs every test
# through CTest: the unit tests, the benchmarks' build, and the tests that load
# the built VST3, LV2 and Standalone in real hosts. Then builds the unit-test
# programs a second time with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them (PLIX_SKIP_SANITIZE=1 leaves that out).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

# Where ccache is installed, a clone anywhere reuses what another clone compiled.
export CCACHE_BASEDIR="$root"

jobs="${PLIX_JOBS:-$(nproc)}"
build="${PLIX_BUILD_DIR:-$root/build}"
sanitize_build="${PLIX_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
tsan_build="${PLIX_TSAN_BUILD_DIR:-$root/build-tsan}"
status=0

stamp() { echo "== $(date +%T) $*"; }

# Ninja keeps every core busy across targets (test files compile while the
# plug-in's last JUCE module does); a build folder that Make configured stays with Make.
configure() {
    local dir="$1"; shift
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
    cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
}

# Nothing the build or the tests do may write into the user's own data folder:
# what is there afterwards that was not there before fails the run.
user_data="${XDG_DATA_HOME:-$HOME/.local/share}/Qir Group"
list_user_data() { [ -e "$user_data" ] && find "$user_data" | sort; true; }
user_data_before="$(list_user_data)"

stamp "Release build in $build"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_SANITIZE=OFF \
      -DPLIX_BUILD_TESTS=ON -DPLIX_BUILD_HOST_TESTS=ON -DPLIX_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "$jobs" 2>&1 | tee "$build/build.log"
# Our code builds without warnings (-Wall -Wextra); JUCE's own are not ours.
# ccache (CCACHE_BASEDIR) hands the compiler paths relative to the build folder.
own_warnings="$(grep -E "^($root/|(\.\./)+)(engine|framework|processor|gui|editor|tests|benchmarks|tools)/[^:]*:[0-9]+:[0-9]+: warning:" \
                "$build/build.log" | sort -u || true)"
if [ -n "$own_warnings" ]; then
    echo "Warnings in our code ($(wc -l <<<"$own_warnings")):"
    echo "$own_warnings"
else
    echo "No compiler warnings in our code."
fi

stamp "Tests"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" || status=1

if [ "${PLIX_SKIP_SANITIZE:-0}" != 1 ]; then
    # Our code instrumented, JUCE's module sources not; no plug-in wrappers.
    stamp "Sanitizer build in $sanitize_build"
    configure "$sanitize_build" -DCMAKE_BUILD_TYPE=Release -DPLIX_SANITIZE=ON \
          -DPLIX_BUILD_TESTS=ON -DPLIX_BUILD_HOST_TESTS=OFF -DPLIX_BUILD_BENCHMARKS=OFF
    cmake --build "$sanitize_build" --parallel "$jobs" --target plix_unit_tests plix_lv2_stress_host plix_lv2_teardown_host
    stamp "Unit tests and the hosted LV2 stress under the sanitizers"
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        ctest --test-dir "$sanitize_build" -L "unit|stress" --output-on-failure --parallel "$jobs" || status=1

    # The plug-in's own code and the stress host under ThreadSanitizer: the
    # instances' lifecycles on several host threads, its timers and workers, and
    # instances freed in the middle of their editor's work.
    stamp "ThreadSanitizer build of the LV2 and its stress host in $tsan_build"
    configure "$tsan_build" -DCMAKE_BUILD_TYPE=Release -DPLIX_SANITIZE=OFF -DPLIX_TSAN=ON \
          -DPLIX_BUILD_TESTS=ON -DPLIX_BUILD_HOST_TESTS=OFF -DPLIX_BUILD_BENCHMARKS=OFF
    cmake --build "$tsan_build" --parallel "$jobs" --target plix_lv2_stress_host plix_lv2_teardown_host
    stamp "Hosted LV2 stress under ThreadSanitizer"
    ctest --test-dir "$tsan_build" -L stress --output-on-failure || status=1
fi

written="$(comm -13 <(echo "$user_data_before") <(list_user_data) | sed '/^$/d')"
if [ -n "$written" ]; then
    echo "FAIL: the build or the tests wrote into the user's data folder $user_data:"
    echo "$written"
    status=1
fi

exit "$status"
