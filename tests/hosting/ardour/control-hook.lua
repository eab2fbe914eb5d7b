-- Body of an Ardour GUI hook (run on Ardour's GUI thread every 100 ms) through which
-- ardour-remove-during-install.sh drives Ardour: it reads one command from $PLIX_ARDOUR_CTL/cmd,
-- deletes it and answers in $PLIX_ARDOUR_CTL/reply-<n>.
--   "<n> remove"        runs $PLIX_ARDOUR_CTL/at-removal (a snapshot of the data folder and the
--                       plug-in's threads), then removes every Plix-562 insert of the track
--   "<n> add LV2|VST3"  adds a new instance to the track
--   "<n> mixer"         shows the mixer window (the track's strip lists the inserts)
--   "<n> ping"          answers, showing the GUI thread still runs
local ctl = os.getenv ("PLIX_ARDOUR_CTL")
local plugin = os.getenv ("PLIX_ARDOUR_PLUGIN") or "Plix-562"

local function answer (n, text)
  local f = io.open (ctl .. "/reply-" .. n .. ".tmp", "w")
  f:write (text .. "\n")
  f:close ()
  os.rename (ctl .. "/reply-" .. n .. ".tmp", ctl .. "/reply-" .. n)
end

local function synth ()
  for r in Session:get_routes ():iter () do
    if r:name () == "Synth" then return r end
  end
  return nil
end

local function remove_plugins (r)
  local removed, i = 0, 0
  while true do
    local p = r:nth_plugin (i)
    if p:isnil () then break end
    if string.find (p:display_name (), plugin, 1, true) then
      assert (r:remove_processor (p, nil, true) == 0, "remove_processor failed")
      removed = removed + 1
    else
      i = i + 1
    end
  end
  return removed
end

return function (signal, ref, ...)
  if signal ~= LuaSignal.LuaTimerDS or not ctl then return end
  local f = io.open (ctl .. "/cmd", "r")
  if not f then return end
  local line = f:read ("l") or ""
  f:close ()
  os.remove (ctl .. "/cmd")
  local n, verb, arg = string.match (line, "^(%d+) (%a+) ?(%S*)")
  if not n then return end
  local ok, result = pcall (function ()
    local r = assert (synth (), "no track named Synth")
    if verb == "remove" then
      os.execute ("sh '" .. ctl .. "/at-removal'")
      return "removed " .. remove_plugins (r)
    elseif verb == "add" then
      local ptype = arg == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
      for p in ARDOUR.LuaAPI.list_plugins ():iter () do
        if p.name == plugin and p.type == ptype then
          local proc = ARDOUR.LuaAPI.new_plugin (Session, p.unique_id, ptype, "")
          assert (not proc:isnil (), "new_plugin failed")
          return "added " .. r:add_processor_by_index (proc, 0, nil, true)
        end
      end
      error (plugin .. " is not listed as " .. arg)
    elseif verb == "mixer" then
      Editor:access_action ("Common", "show-mixer")
      return "mixer"
    elseif verb == "ping" then
      return "pong"
    end
    error ("unknown command " .. verb)
  end)
  answer (n, (ok and "ok " or "error ") .. tostring (result))
end
