/*
 * Reads pixels back from the X server as JUCE images, covers part of the screen with a plain
 * window, and measures how varied a picture is. Both captures open a connection, work out what can
 * be read, hand the area to grab and close the connection again, while ForeignWindow keeps its
 * connection open for as long as its window has to exist. measureColourSpread needs no X server
 * and also accepts the invalid image that a failed capture returns.
 */
#include "common/WindowCapture.h"

#include <algorithm>
#include <memory>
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
            // An empty mask has no set bit for the loop below to stop at.
            if (mask == 0)
                return 0;

            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;

            const auto maximum = mask >> shift;
            // For a red mask of 0xf800, shift is 11 and maximum 31, so a stored 31 becomes 255 and
            // a stored 16 becomes 131. Multiplying before dividing keeps integer division from
            // rounding nearly everything down to 0.
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
        }

        /** The area of a drawable as a picture; invalid when the server refuses it. */
        juce::Image grab (Display* display, Drawable drawable, juce::Rectangle<int> area)
        {
            XImage* image = XGetImage (display, drawable, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                       (unsigned) area.getHeight(), AllPlanes, ZPixmap);

            if (image == nullptr)
                return {};

            // Left uncleared, since the loops below write each pixel.
            juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
            {
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (image, x, y);
                    pixels.setPixelColour (x, y, juce::Colour (channel (p, image->red_mask),
                                                               channel (p, image->green_mask),
                                                               channel (p, image->blue_mask)));
                }
            }

            // Frees the pixel data along with the XImage structure.
            XDestroyImage (image);
            return result;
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

        // On X11 the native handle carries the window's id. Ids belong to the server, not to a
        // connection, so this one also works on the connection opened here.
        const auto xWindow = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        juce::Image result;
        XWindowAttributes attributes {};

        // A window's image holds what its mapped children show on screen.
        if (XGetWindowAttributes (display, xWindow, &attributes) != 0 && attributes.map_state == IsViewable
             && attributes.width > 0 && attributes.height > 0)
            result = grab (display, xWindow, { attributes.width, attributes.height });

        XCloseDisplay (display);
        return result;
    }

    juce::Image captureScreenArea (juce::Rectangle<int> area)
    {
        Display* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        const juce::Rectangle<int> screen (DisplayWidth (display, DefaultScreen (display)),
                                           DisplayHeight (display, DefaultScreen (display)));
        // XGetImage raises an X error for an area that reaches outside the root window. A 100 by
        // 100 area at (1900, 0) on a 1920 pixel wide screen is cut to 20 by 100, so the picture
        // can be smaller than the area asked for.
        const auto shown = area.getIntersection (screen);
        const auto result = shown.isEmpty() ? juce::Image() : grab (display, root, shown);

        XCloseDisplay (display);
        return result;
    }

    struct ForeignWindow::Connection
    {
        // Stays null when the constructor found no display; the destructor and unmap then do
        // nothing.
        Display* display = nullptr;
        ::Window window = 0;
    };

    ForeignWindow::ForeignWindow (juce::Rectangle<int> area) : connection (std::make_unique<Connection>())
    {
        connection->display = XOpenDisplay (nullptr);

        if (connection->display == nullptr)
            return;

        auto* display = connection->display;
        XSetWindowAttributes attributes {};
        // Keeps the window manager from moving or framing the window, so it covers exactly the
        // given area.
        attributes.override_redirect = True;
        attributes.background_pixel = 0x808080;
        connection->window = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                            (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised (display, connection->window);
        // Waits until the server has mapped the window, so the area is covered once the
        // constructor returns.
        XSync (display, False);
    }

    ForeignWindow::~ForeignWindow()
    {
        // Closing the connection makes the server destroy the window created on it.
        if (connection->display != nullptr)
            XCloseDisplay (connection->display);
    }

    void ForeignWindow::unmap()
    {
        if (connection->display == nullptr)
            return;

        XUnmapWindow (connection->display, connection->window);
        XSync (connection->display, False);
    }

    ColourSpread measureColourSpread (const juce::Image& image)
    {
        // The defaults describe an invalid image: no colours, and a commonest share of 1.0.
        if (! image.isValid())
            return {};

        std::unordered_map<juce::uint32, int> counts;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                // Packs the top five bits of each channel into one key: red in bits 10 to 14,
                // green in 5 to 9, blue in 0 to 4. White gives 0x7fff, and channel values 0x80 to
                // 0x87 count as the same colour.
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
