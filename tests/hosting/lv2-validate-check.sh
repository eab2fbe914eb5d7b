#!/usr/bin/env bash
# Checks the built LV2 bundle's description files against the installed LV2
# vocabularies with lv2_validate (sord_validate over the lv2-dev package's Turtle files):
# no error, no warning, and its own summary must say 0 errors.
# usage: lv2-validate-check.sh <lv2_validate> <bundle folder>
set -u
tool="$1"
bundle="$2"

shopt -s nullglob
files=("$bundle"/*.ttl)
if [ ${#files[@]} -lt 3 ]; then
    echo "FAIL: expected manifest.ttl, dsp.ttl and ui.ttl in $bundle, found: ${files[*]}"
    exit 1
fi

echo "+ $tool ${files[*]}"
out="$("$tool" "${files[@]}" 2>&1)"
rc=$?
echo "$out"

# Lines sord_validate (or the Turtle reader under it) complains with; the
# "Skipping file" notes are about the lv2-dev package's own file list.
complaints="$(grep -Ei '^(error|warning)|: (error|warning)' <<<"$out")"
summary="$(grep -E '^Found [0-9]+ errors among [0-9]+ files' <<<"$out")"

if [ -z "$summary" ]; then
    echo "FAIL: lv2_validate printed no summary (exit status $rc)"
    exit 1
fi
if [ "$rc" -ne 0 ] || [ -n "$complaints" ] || ! grep -q '^Found 0 errors' <<<"$summary"; then
    echo "FAIL: lv2_validate exit status $rc, $(grep -c . <<<"$complaints") complaint line(s): $summary"
    exit 1
fi
echo "PASS: $summary"
