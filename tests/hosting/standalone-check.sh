#!/usr/bin/env bash
# Starts the Standalone under a virtual X server, lets it run, then asks it to
# quit with SIGINT (which JUCE's standalone turns into an orderly quit) and
# checks that it exits with status 0 within a time-out and saved its settings
# on the way out. With a third argument, a screenshot of the screen (the
# Standalone's window with its editor) is written there and checked for the
# shipped skin's page and keyboard.
# usage: standalone-check.sh <xvfb-run> <standalone executable> [screenshot.png]
set -u
xvfb_run="$1"
app="$2"
shot="${3:-}"

# A private home, so the test neither reads nor writes the user's settings;
# the shared files (skins, factory presets) come from beside the Standalone,
# as for a user who copied only the built program.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset PLIX_DATA_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_DATA_DIRS

"$xvfb_run" -a -s "-screen 0 1280x1024x24" bash -s "$app" "$shot" <<'INNER'
app="$1"
shot="$2"
"$app" &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: the Standalone stopped by itself within 3 s (status $?)"
    exit 1
fi
if [ -n "$shot" ]; then
    mkdir -p "$(dirname "$shot")"
    # A loaded machine may take longer than 3 s to paint the first editor: look again
    # each second, for up to 30 s, until the screen shows as many colours as a skinned page.
    for _ in $(seq 1 30); do
        import -window root "$shot" || { echo "FAIL: no screenshot (ImageMagick's import)"; kill -KILL "$pid"; exit 1; }
        [ "$(convert "$shot" -format "%k" info:)" -ge 500 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
fi
kill -INT "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the Standalone did not quit within 10 s of being asked"
    kill -KILL "$pid"
    exit 1
fi
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the Standalone exited with status $status"
    exit 1
fi
INNER
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

if [ ! -s "$HOME/.config/Plix-562.settings" ]; then
    echo "FAIL: the Standalone quit without saving its settings (no orderly shutdown)"
    exit 1
fi
if [ -n "$shot" ]; then
    # The shipped skin paints a page of many colours (panels, knobs, labels and
    # the keyboard); a window that never painted, or shows only the plain
    # fallback, has a handful. The keyboard's white keys need many near-white pixels.
    colours=$(convert "$shot" -format "%k" info:)
    white=$(convert "$shot" -fuzz 8% -fill black +opaque white -fill white -opaque white -format "%[fx:round(mean*w*h)]" info:)
    echo "screenshot: $shot ($colours colours, $white near-white pixels)"
    if [ "${colours:-0}" -lt 500 ] || [ "${white:-0}" -lt 20000 ]; then
        echo "FAIL: the screenshot shows no skinned editor ($colours colours, $white near-white pixels)"
        exit 1
    fi
fi
echo "OK: the Standalone started, ran for 3 s and quit cleanly"
