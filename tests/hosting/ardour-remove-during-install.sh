#!/usr/bin/env bash
# Removes the plug-in from Ardour 7.3 (Debian's `ardour`, its GUI under Xvfb) while the first-run
# factory preset installer runs, as a user would who gives up waiting, and checks that Ardour lives
# on, that only whole presets are left and that the next instance offers the bank again. Run on
# demand after a change to the installer or to the plug-in's teardown; the test command does not run it.
#
# usage: tests/hosting/ardour-remove-during-install.sh [ARTEFACTS_DIR] [runs per format] [formats]
#   ARTEFACTS_DIR holds LV2/Plix-562.lv2 and VST3/Plix-562.vst3 (default build/Plix562_artefacts/Release);
#   runs: 10; formats: "LV2 VST3".
# Environment: WORK_DIR (default: a new folder under /tmp), COPIES (the bank installed is the built
# bank's presets COPIES times, default 22: 3,564 presets, 242 MB, which keeps the installer busy for
# seconds), BUSY (busy processes loading the machine, default 0), SEED (removal moments, default 76),
# MIN_DELAY / MAX_DELAY (the removal comes this many seconds after "Start", default 0.5 / 4),
# GDB=1 (gdb attaches to Ardour once it runs and writes the backtraces of a crash to the run's gdb.log),
# RENDERS (pictures of the first run of each format, default build/renders).
#
# Each run is a fresh Ardour process with a private HOME (the LV2 bundle linked into ~/.lv2, the VST3
# bundle into a folder all runs share, indexed once, the dummy backend, ARDOUR_FPU_FLAGS=95) and a
# fresh PLIX_DATA_DIR whose common/ holds the large bank. Ardour is driven through a GUI hook of its own (ardour/control-hook.lua, run every 100 ms on
# its GUI thread) and the X server's pointer: the mixer strip's insert is double-clicked to open the
# editor, "Presets initialization"'s Start is clicked where the box sits in the editor's window, and
# the hook removes the insert with Route::remove_processor, as the mixer strip's "Delete" does. Just
# before, it notes what the data folder holds (a removal after the last preset was in place does
# not count as one during the install) and how many threads started since the click still run. One line per run; exit 1 if
# any run crashed, left a broken preset or a temporary file, or did not offer the bank again.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tests/hosting/ardour"
art="$(cd "${1:-$root/build/Plix562_artefacts/Release}" 2>/dev/null && pwd)" || { echo "ARTEFACTS_DIR not found"; exit 2; }
runs="${2:-10}"
formats="${3:-LV2 VST3}"
copies="${COPIES:-22}" busy="${BUSY:-0}" seed="${SEED:-76}"
min_delay="${MIN_DELAY:-0.5}" max_delay="${MAX_DELAY:-4}"
renders="${RENDERS:-$root/build/renders}"
plugin=Plix-562
product_folder="Qir Group/$plugin"
ardour_lib=/usr/lib/ardour7
# Where the mixer shows the track's first insert: the mixer at Xvfb's 1600 x 1000, strips list at its
# default width, the track's strip first (the track has no other insert before the plug-in).
insert_x=330 insert_y=187
status_bar_height=16   # at the foot of the editor, below the skin panel the box is centred on

for tool in ardour ardour7-lua Xvfb xdotool xwininfo import compare python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install ardour xvfb xdotool x11-utils imagemagick)"; exit 2; }
done
[ "${GDB:-0}" = 0 ] || command -v gdb >/dev/null || { echo "GDB=1 needs gdb"; exit 2; }

work="${WORK_DIR:-$(mktemp -d /tmp/ardour-remove-during-install.XXXXXX)}"
mkdir -p "$work" "$renders" && work="$(cd "$work" && pwd)" || exit 2
ulimit -c 0
helper() { python3 "$here/helper.py" "$@"; }

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
busy_pids=()
for _ in $(seq "$busy"); do yes >/dev/null & busy_pids+=($!); done
ardour_pid=
cleanup() {
    [ -z "$ardour_pid" ] || kill -KILL "$ardour_pid" 2>/dev/null
    [ ${#busy_pids[@]} = 0 ] || kill "${busy_pids[@]}" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=$display ARDOUR_FPU_FLAGS=95   # 95: keeps Ardour 7.3 off its faulty AVX-512 mixing routines

# --- set-up shared by the runs: HOME, bank, sessions -------------------------------------------------
template="$work/home"
mkdir -p "$template/.config/ardour7" "$template/.lv2" "$work/vst3"
helper config "$work/vst3" >"$template/.config/ardour7/config"
helper hook "$here/control-hook.lua" >"$template/.config/ardour7/ui_scripts"
touch "$template/.config/ardour7/.a7"   # no first-start wizard
ln -sfn "$art/LV2/$plugin.lv2" "$template/.lv2/$plugin.lv2"
ln -sfn "$art/VST3/$plugin.vst3" "$work/vst3/$plugin.vst3"
use_home() {
    export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_CACHE_HOME="$1/.cache" XDG_DATA_HOME="$1/.local/share"
}
use_home "$template"
# Ardour reads VST3 plug-ins from its cache only: index the bundle once.
LD_LIBRARY_PATH=$ardour_lib "$ardour_lib/ardour-vst3-scanner" -q -f "$work/vst3/$plugin.vst3" >"$work/vst3-scan.log" 2>&1

bundle_data() { [ "$1" = LV2 ] && echo "$art/LV2/$plugin.lv2/Resources" || echo "$art/VST3/$plugin.vst3/Contents/Resources"; }
archive_name="$plugin Factory Presets v1.0.zip"
bank=$(helper bank "$(bundle_data LV2)/$archive_name" "$work/bank.zip" "$copies") || exit 2
bank_presets=${bank%% *}
echo "bank: $bank"
for fmt in $formats; do
    [ -d "$(bundle_data "$fmt")/Skins" ] || echo "warning: the $fmt bundle has no Skins (build PlixBundleData): the editor shows its fallback skin"
    common="$work/common-$fmt/$product_folder"
    mkdir -p "$common"
    ln -sfn "$(bundle_data "$fmt")/Skins" "$common/Skins"
    ln -sfn "$work/bank.zip" "$common/$archive_name"
    rm -rf "$work/session-$fmt"
    PLIX_DATA_DIR="$work/session-data" PTYPE=$fmt SDIR="$work/session-$fmt" SNAME=s \
        timeout 300 ardour7-lua "$here/create-session.lua" >"$work/session-$fmt.log" 2>&1 </dev/null
    grep -q '^CREATED' "$work/session-$fmt.log" || { echo "$fmt: no session, see $work/session-$fmt.log"; exit 2; }
done

# --- one run ---------------------------------------------------------------------------------------------
# command VERB [ARG]: hands the hook a command; prints its answer, or nothing after 20 s or when Ardour died
# (numbered in a file: callers run it in subshells)
command_ardour() {
    seq_no=$(($(cat "$ctl/seq" 2>/dev/null || echo 0) + 1))
    echo "$seq_no" >"$ctl/seq"
    echo "$seq_no $*" >"$ctl/cmd"
    for _ in $(seq 200); do
        [ -f "$ctl/reply-$seq_no" ] && { cat "$ctl/reply-$seq_no"; return 0; }
        kill -0 "$ardour_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# open_editor: double-clicks the insert in the mixer strip; prints the editor's "x y w h" on screen
open_editor() {
    local w
    xdotool mousemove "$insert_x" "$insert_y" click --repeat 2 --delay 80 1
    for _ in $(seq 80); do
        w=$(xdotool search --onlyvisible --name "Synth: $plugin" 2>/dev/null | head -n 1)
        [ -n "$w" ] && helper editor "$w" 2>/dev/null | awk '$3 > 200 { ok = 1; print } END { exit !ok }' && return 0
        sleep 0.25
    done
    return 1
}
# the part of the screen the first-run box covers (420 x 200, centred on the skin panel)
box_area() { echo "$1" | awk -v s="$status_bar_height" '{ printf "420x200+%d+%d", $1 + $3 / 2 - 210, $2 + ($4 - s) / 2 - 100 }'; }
# attach_gdb: gdb waits in Ardour for a fatal signal, then writes the threads' backtraces to gdb.log
attach_gdb() {
    gdb -q -batch -p "$ardour_pid" -ex "set debuginfod enabled off" -ex "handle all nostop noprint pass" \
        -ex "handle SIGSEGV SIGABRT SIGBUS SIGFPE SIGILL stop print" -ex "echo attached\\n" -ex continue -ex "bt 30" -ex "thread apply all bt 12" \
        >"$run/gdb.log" 2>&1 </dev/null &
    gdb_pid=$!
    for _ in $(seq 300); do grep -q "^attached" "$run/gdb.log" && return 0; sleep 0.1; done
    return 1
}
# crash_reason: the signal Ardour died of (and under gdb the frames of the thread it died in)
crash_reason() {
    local rc=$1
    if [ -f "$run/gdb.log" ] && grep -q "received signal" "$run/gdb.log"; then
        grep -m 1 "received signal" "$run/gdb.log" | sed 's/^.*received signal/signal/'
        sed -n '/received signal/,$p' "$run/gdb.log" | grep -m 6 -E '^#[0-9]' | sed -E 's/ \(.*//; s/^#[0-9]+ +(0x[0-9a-f]+ in )?/  in /'
    elif [ "$rc" -gt 128 ]; then
        echo "SIG$(kill -l $((rc - 128)))"
    else
        echo "exit status $rc"
    fi
}

failures=0
for fmt in $formats; do
    crashed=0 left_total=0 broken_total=0 offered=0 running_at_removal=0
    for i in $(seq "$runs"); do
        run="$work/$fmt-$i" ctl="$work/$fmt-$i/ctl"
        rm -rf "$run" && mkdir -p "$run/data" "$ctl"
        cp -a "$template" "$run/home" && use_home "$run/home"
        cp -a "$work/session-$fmt" "$run/session"
        ln -s "$work/common-$fmt" "$run/data/common"
        user="$run/data/user/$product_folder"
        export PLIX_DATA_DIR="$run/data" PLIX_ARDOUR_CTL="$ctl"
        delay=$(awk -v s="$seed" -v i="$i" -v a="$min_delay" -v b="$max_delay" -v f="$fmt" \
                    'BEGIN { srand(s * 1000 + i + (f == "VST3") * 500); printf "%.2f", a + rand() * (b - a) }')
        first=0; [ "$i" = 1 ] && first=1
        shot() { [ "$first" = 1 ] && import -window root "$renders/ardour-$(echo "$fmt" | tr A-Z a-z)-$1.png"; }

        ardour -n -a "$run/session/s.ardour" >"$run/ardour.log" 2>&1 </dev/null &
        ardour_pid=$!
        result=
        for _ in $(seq 120); do command_ardour ping >/dev/null && break; sleep 0.5; done
        if ! kill -0 "$ardour_pid" 2>/dev/null || [ ! -f "$ctl/reply-$(cat "$ctl/seq")" ]; then
            result="Ardour did not start (see $run)"
        elif [ "${GDB:-0}" != 0 ] && ! attach_gdb; then
            result="gdb did not attach (see $run/gdb.log)"
        elif ! command_ardour mixer >/dev/null || ! sleep 1.5 || ! editor=$(open_editor); then
            result="the editor did not open (see $run/editor.png)"; import -window root "$run/editor.png"
        fi
        if [ -z "$result" ]; then
            sleep 2   # the editor paints the skin and the box
            shot box
            import -window root "$run/box.png"
            ls "/proc/$ardour_pid/task" >"$run/threads-before"
            cat >"$ctl/at-removal" <<EOF
date +%s.%N > "$run/removal-time"
ls /proc/$ardour_pid/task > "$run/threads-at-removal"
python3 "$here/helper.py" presets "$user" > "$run/at-removal"
EOF
            start=$(box_area "$editor" | awk -F'[x+]' '{ printf "%d %d", $3 + $1 / 2, $4 + $2 - 22 }')
            xdotool mousemove $start click 1
            clicked=$(date +%s.%N)
            sleep "$delay"
            shot installing
            answer=$(command_ardour remove)
            delay=$(awk -v a="$(cat "$run/removal-time" 2>/dev/null || echo "$clicked")" -v b="$clicked" 'BEGIN { printf "%.2f", a - b }')
            new_threads=$(comm -13 <(sort "$run/threads-before") <(sort "$run/threads-at-removal" 2>/dev/null) | wc -l)
            at_removal="$(cat "$run/at-removal" 2>/dev/null), $new_threads thread(s) started by Start running"
            in_place=$(sed 's/.*presets=\([0-9]*\).*/\1/' "$run/at-removal" 2>/dev/null)
            [ "${in_place:-0}" -lt "$bank_presets" ] && running_at_removal=$((running_at_removal + 1))
            sleep 3   # what the plug-in still had pending runs now, on its threads and Ardour's
            if ! kill -0 "$ardour_pid" 2>/dev/null || ! command_ardour ping >/dev/null; then
                wait "$ardour_pid" 2>/dev/null; rc=$?
                [ "${GDB:-0}" = 0 ] || wait "$gdb_pid" 2>/dev/null
                crashed=$((crashed + 1))
                result="removed ${delay} s after Start ($at_removal): Ardour CRASHED, $(crash_reason "$rc" | paste -sd ' ')"
            else
                shot removed
                # what the stopped installer leaves, once the folder stops changing
                before=; for _ in $(seq 30); do now=$(helper presets "$user"); [ "$now" = "$before" ] && break; before=$now; sleep 1; done
                left=$(helper presets "$user" --xml)
                n=$(echo "$left" | sed 's/.*presets=\([0-9]*\).*/\1/') whole=$(echo "$left" | sed 's/.*whole=\([0-9]*\).*/\1/')
                staged=$(echo "$left" | sed 's/.*staged=\([0-9]*\).*/\1/')
                left_total=$((left_total + n)); broken_total=$((broken_total + n - whole))
                # the next instance: the same picture of the box where it was
                offer="NOT offered again"
                if command_ardour add "$fmt" | grep -q '^ok added 0' && sleep 1 && editor2=$(open_editor); then
                    sleep 2
                    shot offer
                    import -window root "$run/offer.png"
                    area=$(box_area "$editor2")
                    mae=$(compare -metric MAE "$run/box.png[$(box_area "$editor")]" "$run/offer.png[$area]" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
                    awk -v m="$mae" 'BEGIN { exit !(m < 0.02) }' && { offer="offered again"; offered=$((offered + 1)); }
                else
                    offer="NOT offered again (no editor of a new instance, see $run/no-offer.png)"
                    import -window root "$run/no-offer.png"
                fi
                result="removed ${delay} s after Start ($at_removal): $answer, Ardour alive; left $n presets ($whole whole), $staged staged or temporary files; $offer"
                [ "$n" = "$whole" ] && [ "$staged" = 0 ] && [ "$offer" = "offered again" ] || failures=$((failures + 1))
            fi
        fi
        [ -n "$result" ] || result="no result"
        echo "$fmt run $i: $result"
        kill -TERM "$ardour_pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.2; done
        kill -KILL "$ardour_pid" 2>/dev/null; wait "$ardour_pid" 2>/dev/null
        [ "${GDB:-0}" = 0 ] || wait "$gdb_pid" 2>/dev/null
        ardour_pid=
    done 2>>"$work/shell.log"   # keeps the shell's "Killed" notices out
    echo "$fmt: $runs removals ($running_at_removal while the install ran: fewer than $bank_presets presets in place), $crashed crashed, $left_total presets left ($broken_total broken), offered again $offered times"
    [ "$crashed" = 0 ] || failures=$((failures + 1))
done
echo "runs, logs and pictures: $work (first runs: $renders/ardour-*.png)"
[ "$failures" = 0 ]
