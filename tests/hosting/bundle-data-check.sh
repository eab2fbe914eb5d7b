#!/usr/bin/env bash
# Every built bundle's data folder (and the Standalone's, beside it) carries
# what a user who copies only that bundle needs: the skins, the factory preset
# archive and the embedded fonts' licence notice. `cmake --install` into a
# scratch prefix puts the notice into the common data folder and into each
# installed bundle.
# usage: bundle-data-check.sh <build dir> <notice> <VST3 bundle> <LV2 bundle> <Standalone program>
set -u
build="$1"
notice="$2"
vst3="$3"
lv2="$4"
standalone="$5"
notice_name="$(basename "$notice")"
failures=0

check_data_folder() {
    local what="$1" dir="$2"
    if ! cmp -s "$notice" "$dir/$notice_name"; then
        echo "FAIL: $what: no copy of $notice_name in $dir"
        failures=$((failures + 1))
    fi
    if [ ! -f "$dir/Plix-562 Factory Presets v1.0.zip" ]; then
        echo "FAIL: $what: no factory preset archive in $dir"
        failures=$((failures + 1))
    fi
    if [ "$(find "$dir/Skins" -name '*.qirskin' 2>/dev/null | wc -l)" -lt 2 ]; then
        echo "FAIL: $what: the skins are missing from $dir/Skins"
        failures=$((failures + 1))
    fi
}

check_data_folder "VST3" "$vst3/Contents/Resources"
check_data_folder "LV2" "$lv2/Resources"
check_data_folder "Standalone" "$(dirname "$standalone")/Resources"

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log"
    echo "FAIL: cmake --install"
    failures=$((failures + 1))
fi
rm -f "$prefix.log"
installed=(
    "$prefix/share/Qir Group/Plix-562/$notice_name"
    "$(find "$prefix" -path '*Plix-562.vst3/Contents/Resources' -type d | head -n 1)/$notice_name"
    "$(find "$prefix" -path '*Plix-562.lv2/Resources' -type d | head -n 1)/$notice_name"
)
for file in "${installed[@]}"; do
    if ! cmp -s "$notice" "$file"; then
        echo "FAIL: cmake --install left out $file"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] && echo "Every bundle and the installation carry $notice_name."
[ "$failures" -eq 0 ]
