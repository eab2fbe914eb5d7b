#pragma once

// A fixture for tests of skin widgets: a host with parameters, a package the
// test fills with strips, the main panel built from it, and lookups by name.

#include "SkinWidgetTestSupport.h"

#include <stdexcept>

namespace plixtest
{
    class SkinWidgetFixture : public ::testing::Test
    {
    protected:
        Parameter& parameter (const char* name) { return *host.parameters.getParameterByName (name); }

        /** The panel's widget of that name and class; a missing one fails the test. */
        template <typename Widget>
        Widget& widget (const char* name)
        {
            if (auto* found = findWidget<Widget> (*panel, name))
                return *found;

            throw std::runtime_error (std::string ("no widget named ") + name);
        }

        TestSkinHost host;
        SkinPackage package;
        std::unique_ptr<GFXPanel> panel;
    };
}
