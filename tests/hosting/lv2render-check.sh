#!/usr/bin/env bash
# Renders the built LV2 plug-in offline with lv2render and checks that it
# loaded, ran every frame on all 22 outputs and produced no NaN or Inf.
# usage: lv2render-check.sh <lv2render, or "" when absent> <uri> [lv2render options...]
# Exits 77 (reported as skipped) when lv2render's sources are not available.
set -u
tool="$1"
uri="$2"
shift 2

if [ -z "$tool" ]; then
    echo "SKIPPED: lv2render was not found beside the repository (shared/tools/lv2render);"
    echo "         set PLIX_LV2RENDER_DIR to its folder and re-run cmake to enable this test."
    exit 77
fi

echo "LV2_PATH=${LV2_PATH:-}"
echo "+ $tool $* $uri"
out="$("$tool" "$@" "$uri")"
rc=$?
echo "$out"
if [ "$rc" -ne 0 ]; then
    echo "FAIL: lv2render exited with $rc"
    exit 1
fi

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$out" | head -n 1; }
frames="$(field frames)"
outs="$(field outs)"
nonfinite="$(field nonfinite)"

if [ -z "$frames" ] || [ "$frames" -le 0 ]; then
    echo "FAIL: no frames rendered"
    exit 1
fi
if [ "$outs" != "22" ]; then
    echo "FAIL: expected 22 audio outputs, lv2render saw '$outs'"
    exit 1
fi
if [ "$nonfinite" != "0" ]; then
    echo "FAIL: $nonfinite non-finite output samples"
    exit 1
fi
echo "OK: $frames frames on $outs outputs, all finite"
