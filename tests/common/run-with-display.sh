#!/bin/sh
# Runs a GUI test program with an X display: a private Xvfb server when
# xvfb-run is installed (CI has no DISPLAY), else the session's display.
# Without either the program runs as it is and its tests that need a display
# skip themselves with a message.
# (The test programs intern the window-manager atoms that a bare Xvfb lacks:
# tests/common/PrepareXDisplay.h.)
if command -v xvfb-run >/dev/null 2>&1; then
    # CTest starts many of these at once: each looks for a free display from
    # its own starting number, so two never race for the same one.
    exec xvfb-run -a -n $((100 + $$ % 20000)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "run-with-display: no xvfb-run and no DISPLAY; tests that need a display are skipped" >&2
fi
exec "$@"
