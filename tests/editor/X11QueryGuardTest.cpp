// JUCE's window-tree queries under the plug-in's X error trap (the guard lives
// in the framework; its test runs here, where the program has a display).

#include <gtest/gtest.h>

#include "common/StrictXErrors.h"
#include "framework/plugin/X11QueryGuard.h"

// JUCE's X11 declarations last: Xlib's macros would clash with the headers above.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// A window another program made and destroyed, asked about through JUCE's
// query on JUCE's own connection: the query fails quietly (the program's
// strict handler, which fails a test on any X error, hears nothing) and the
// handler in place before is in place again afterwards.
TEST (X11QueryGuard, ATreeQueryOnAWindowThatIsGoneFailsQuietly)
{
    if (const char* d = std::getenv ("DISPLAY"); d == nullptr || *d == 0)
        GTEST_SKIP() << "no X display";

    X11QueryGuard::install();
    X11QueryGuard::install();   // a second call changes nothing

    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    ::Display* other = x11->xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto makeWindow = [x11] (::Display* on)
    {
        return x11->xCreateWindow (on, x11->xDefaultRootWindow (on), 0, 0, 10, 10, 0, 0, InputOnly, nullptr, 0, nullptr);
    };

    const auto gone = makeWindow (other);
    x11->xSync (other, False);
    x11->xDestroyWindow (other, gone);
    x11->xSync (other, False);

    const int errorsBefore = strictxerrors::errorCount();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    EXPECT_EQ (x11->xQueryTree (display, gone, &root, &parent, &children, &count), 0);
    EXPECT_EQ (children, nullptr);
    EXPECT_EQ (strictxerrors::errorCount(), errorsBefore);

    // A window that exists still answers.
    const auto alive = makeWindow (display);
    EXPECT_NE (x11->xQueryTree (display, alive, &root, &parent, &children, &count), 0);
    EXPECT_EQ (parent, x11->xDefaultRootWindow (display));
    x11->xFree (children);
    x11->xDestroyWindow (display, alive);

    const auto current = x11->xSetErrorHandler (nullptr);
    x11->xSetErrorHandler (current);
    EXPECT_EQ (reinterpret_cast<void*> (current), reinterpret_cast<void*> (&strictxerrors::failOnXError));

    x11->xCloseDisplay (other);
}
