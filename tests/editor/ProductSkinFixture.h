#pragma once

// A skin for the synthesizer's editor built in code: every element the editor
// binds, with the widget tag its table asks for (written independently of the
// editor's own list), the three views drawn in colours of their own, and the
// two bottom strips.

#include "common/ProductSkinElements.h"
#include "common/SkinPackageBuilder.h"
#include "framework/plugin/BasePlugin.h"

#include <map>
#include <utility>
#include <vector>

namespace productskin
{
    constexpr int skinWidth = 1000, skinHeight = 800;
    constexpr int viewTop = 40, viewHeight = 560;
    constexpr int stripTop = 600, stripHeight = 100, shortStripHeight = 40;

    inline juce::Colour viewColour (int view)
    {
        const juce::Colour colours[] = { juce::Colour (0xff2a6f97), juce::Colour (0xff8f3b76), juce::Colour (0xff3f7d20) };
        return colours[view];
    }

    /** The main panel's controls: the views and the bottom strips at the top level,
        every other element one panel deeper (the lookup searches the whole tree).
        Tags in wrongTags replace the element's own. */
    inline juce::String productControls (const std::map<juce::String, juce::String>& wrongTags = {})
    {
        const juce::StringArray views { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" };
        juce::String top, inner;

        for (const auto& [name, ownTag] : productSkinElements())
        {
            const auto tag = wrongTags.count (name) > 0 ? wrongTags.at (name) : ownTag;

            if (tag.isEmpty())
                continue;

            if (tag == "Panel" && views.contains (name))
            {
                top << "<Panel name='" << name << "'><gfx resource='view" << views.indexOf (name) << ".png'/><pos left='0' top='"
                    << viewTop << "'/></Panel>";
            }
            else if (tag == "Panel" && name.startsWith ("BottomPanel"))
            {
                const int height = name == "BottomPanel" ? stripHeight : shortStripHeight;
                top << "<Panel name='" << name << "'><pos left='0' top='" << stripTop << "'/><size width='" << skinWidth
                    << "' height='" << height << "'/></Panel>";
            }
            else
            {
                const int width = tag == "MidiKeyboard" ? 300 : 20;
                inner << "<" << tag << " name='" << name << "'><pos left='10' top='10'/><size width='" << width
                      << "' height='20'/></" << tag << ">";
            }
        }

        return top + "<Panel name='Holder'><pos left='0' top='0'/><size width='" + juce::String (viewTop)
             + "' height='" + juce::String (viewTop) + "'/><controls>" + inner + "</controls></Panel>";
    }

    /** productControls with frame counts on the animations, so that the meters
        (32 frames) and the clip and LFO lights (2 frames) can move without images. */
    inline juce::String productControlsWithFrames()
    {
        auto controls = productControls();

        for (const auto& [name, tag] : productSkinElements())
            if (tag == "Animation")
                controls = controls.replace ("<Animation name='" + name + "'>",
                                             "<Animation name='" + name + "'><gfx framesNum='"
                                                 + juce::String (name.contains ("VUMeter") ? 32 : 2) + "'/>");

        return controls;
    }

    /** Installs a valid package of the plug-in with these controls on a skinWidth x skinHeight main panel. */
    inline juce::File installProductSkin (BasePlugin& plugin, const juce::String& name, const juce::String& controls)
    {
        const auto folder = plugin.getCommonDataFolder().getChildFile ("Skins");
        folder.createDirectory();

        const auto filled = [] (int width, int height, juce::Colour colour)
        {
            juce::Image image (juce::Image::ARGB, width, height, true);
            juce::Graphics (image).fillAll (colour);
            return image;
        };

        plixtest::SkinPackage package;
        package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"><gfx resource=\"bg.png\"/><controls>"
                                                             + controls + "</controls></Panel>", plugin.getPluginName()))
               .addImage ("bg.png", filled (skinWidth, skinHeight, juce::Colours::darkslategrey));

        for (int view = 0; view < 3; ++view)
            package.addImage ("view" + juce::String (view) + ".png", filled (skinWidth, viewHeight, viewColour (view)));

        const auto file = folder.getChildFile (name).withFileExtension (".qirskin");
        const auto bytes = package.build (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
}
