-- Saves a 48 kHz session (dummy backend) with one MIDI track holding the plug-in.
-- env: PTYPE (LV2|VST3) SDIR SNAME PLUGIN
io.stdout:setvbuf ("no")
local ptype = os.getenv ("PTYPE") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local plugin = os.getenv ("PLUGIN") or "Plix-562"

local be = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (be and not be:isnil (), "no dummy backend")
assert (create_session (os.getenv ("SDIR"), os.getenv ("SNAME"), 48000), "create_session failed")

local info = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.name == plugin and p.type == ptype then info = p end
end
assert (info, plugin .. " is not listed as " .. (os.getenv ("PTYPE") or "LV2"))

local tl = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
  true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ptype, "")
assert (not proc:isnil (), "new_plugin failed")
assert (tl:front ():add_processor_by_index (proc, 0, nil, true) == 0, "add_processor_by_index failed")
print ("processor id", proc:to_stateful ():id ():to_s ())
assert (Session:save_state ("", false, false, false, false, false) == 0, "save_state failed")
close_session ()
print ("CREATED")
