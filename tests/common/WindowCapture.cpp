#include "hosting/WindowCapture.h"

#include <algorithm>
#include <unordered_map>

// Xlib last: its macros (None, Bool, Status) would clash with JUCE's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plixtest
{
    namespace
    {
        /** One colour channel of a TrueColor pixel, scaled to 8 bits. */
        juce::uint8 channel (unsigned long pixel, unsigned long mask)
        {
            if (mask == 0)
                return 0;

            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;

            const auto maximum = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
        }
    }

    juce::Image captureDesktopWindow (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return {};

        // A connection of its own: JUCE's is used by its message loop.
        Display* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto xWindow = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        juce::Image result;
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, xWindow, &attributes) != 0 && attributes.map_state == IsViewable
             && attributes.width > 0 && attributes.height > 0)
        {
            // A window's image holds what its mapped children show on screen.
            if (XImage* image = XGetImage (display, xWindow, 0, 0, (unsigned) attributes.width,
                                           (unsigned) attributes.height, AllPlanes, ZPixmap))
            {
                result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
                const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

                for (int y = 0; y < attributes.height; ++y)
                {
                    for (int x = 0; x < attributes.width; ++x)
                    {
                        const auto p = XGetPixel (image, x, y);
                        pixels.setPixelColour (x, y, juce::Colour (channel (p, image->red_mask),
                                                                   channel (p, image->green_mask),
                                                                   channel (p, image->blue_mask)));
                    }
                }

                XDestroyImage (image);
            }
        }

        XCloseDisplay (display);
        return result;
    }

    ColourSpread measureColourSpread (const juce::Image& image)
    {
        if (! image.isValid())
            return {};

        std::unordered_map<juce::uint32, int> counts;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                ++counts[((juce::uint32) (c.getRed() >> 3) << 10) | ((juce::uint32) (c.getGreen() >> 3) << 5)
                         | (juce::uint32) (c.getBlue() >> 3)];
            }
        }

        int commonest = 0;

        for (const auto& entry : counts)
            commonest = std::max (commonest, entry.second);

        return { (int) counts.size(), (double) commonest / ((double) image.getWidth() * image.getHeight()) };
    }
}
