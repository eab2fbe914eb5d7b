#!/usr/bin/env python3
"""Helpers of ardour-remove-during-install.sh (one sub-command each; no third-party module).

  config VST3_FOLDER           Ardour's user configuration: the dummy backend shown and started at once, no
                               question on adding an instrument, VST3
                               plug-ins looked for in VST3_FOLDER only and the index taken as made (Ardour
                               keeps a VST3's index under its path, so every run's HOME shares that folder)
  hook BODY.lua                Ardour's ui_scripts file registering BODY.lua as a GUI hook run every 100 ms
  bank SOURCE.zip DEST.zip N   a larger legal bank: every preset of SOURCE N times (copies named "<name> NN")
  editor TOP_WINDOW_ID         "x y w h" on screen of the innermost window below TOP_WINDOW_ID (the plug-in's own)
  presets USER_FOLDER [--xml]  presets in place in the five kind folders (whole ones, with --xml), files
                               below a hidden name anywhere (being written or staged), kind folders
  threads PID                  the ids of the process's threads, one a line
"""
import base64
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

KINDS = {"Presets": ".mvprst", "Timbres": ".mvtmbr", "Arpe": ".mvarpe", "Reverb": ".mvfx1", "Delay": ".mvfx2"}

CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="plugin-cache-version" value="99999"/>
    <Option name="plugin-path-vst3" value="%s"/>
    <Option name="ask-setup-instrument" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def hook(body_path):
    # The state Ardour saves for a hook: its name, the script, the factory (Lua source loads as well
    # as bytecode) and its arguments. Every signal bit is set; the body answers to the 100 ms timer only.
    body = open(body_path).read()
    script = ('ardour { ["type"] = "EditorHook", name = "Plix-562 test control" }\n'
              'function signals () return LuaSignal.Set ():add ({[LuaSignal.LuaTimerDS] = true}) end\n'
              'function factory () return function () end end\n')
    state = 's = {} s["n"] = "plix-control" s["s"] = %s s["f"] = %s s["a"] = {} ' % (lua_string(script), lua_string(body))
    print('<?xml version="1.0" encoding="UTF-8"?>\n<UIScripts>\n  <ActionHooks>\n'
          '    <LuaCallback lua="Lua 5.3" id="76076" name="plix-control" signals="%s">%s</LuaCallback>\n'
          '  </ActionHooks>\n</UIScripts>' % ("1" * 128, base64.b64encode(state.encode()).decode()))


def bank(source, dest, copies):
    with zipfile.ZipFile(source) as z:
        entries = [(i.filename, z.read(i)) for i in z.infolist() if not i.is_dir()]
    with zipfile.ZipFile(dest + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as out:
        for k in range(copies):
            for name, data in entries:
                if k:
                    base, _, ext = name.rpartition(".")
                    name = "%s %02d.%s" % (base, k + 1, ext)
                out.writestr(name, data)
    os.replace(dest + ".tmp", dest)
    print("%d presets, %d bytes inflated, %d bytes" % (len(entries) * copies, sum(len(d) for _, d in entries) * copies,
                                                        os.path.getsize(dest)))


def editor(top):
    tree = subprocess.run(["xwininfo", "-tree", "-id", top], capture_output=True, text=True, check=True).stdout
    # child lines: indentation, id, name, "WxH+x+y  +absx+absy"; the plug-in's window is the deepest one
    # of any size (helper windows of 1 x 1 lie beside it)
    best = None
    for m in re.finditer(r"^( *)0x[0-9a-f]+ .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", tree, re.M):
        depth, w, h, x, y = len(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4), m.group(5)
        if w * h > 100 and (best is None or depth > best[0]):
            best = (depth, x, y, w, h)
    if best is None:
        sys.exit("no child window below " + top)
    print(*best[1:])


def presets(folder, parse):
    # in place: a visible preset file of its kind below a kind folder; temporary: any file below the
    # data folder with a hidden part in its path (a preset being written, a staging folder)
    in_place = whole = staged = folders = 0
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder).split(os.sep)
        hidden = any(part.startswith(".") and part != "." for part in rel)
        kind = rel[0] if rel[0] in KINDS else None
        folders += kind is not None and not hidden
        for name in files:
            if hidden or name.startswith("."):
                staged += 1
            elif kind and name.endswith(KINDS[kind]):
                in_place += 1
                if parse:
                    try:
                        ElementTree.parse(os.path.join(root, name))
                        whole += 1
                    except ElementTree.ParseError:
                        pass
    text = "presets=%d staged=%d folders=%d" % (in_place, staged, folders)
    print(text + (" whole=%d" % whole if parse else ""))


def threads(pid):
    for tid in sorted(os.listdir("/proc/%s/task" % pid), key=int):
        print(tid)


if __name__ == "__main__":
    a = sys.argv[1:]
    if a[:1] == ["config"] and len(a) == 2:
        sys.stdout.write(CONFIG % a[1])
    elif a[:1] == ["hook"] and len(a) == 2:
        hook(a[1])
    elif a[:1] == ["bank"] and len(a) == 4:
        bank(a[1], a[2], int(a[3]))
    elif a[:1] == ["editor"] and len(a) == 2:
        editor(a[1])
    elif a[:1] == ["presets"] and len(a) in (2, 3):
        presets(a[1], a[2:] == ["--xml"])
    elif a[:1] == ["threads"] and len(a) == 2:
        threads(a[1])
    else:
        sys.exit(__doc__)
