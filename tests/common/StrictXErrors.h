#pragma once

#include <dlfcn.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <string>

/**
    Hosts built on GTK end the whole program on any X error, whichever
    connection of the process caused it. The test programs are as strict: each X
    error is printed with the request and the resource it named, counted,
    and handed to the program's reporter (the test programs fail the running
    test with it). A hosted plug-in shares the process's libX11, so its
    errors reach the same handler.

    libX11 is reached at run time, so programs without windows need not link
    it, and its header stays out (its macros None, Bool and Status clash with
    other headers). Install before JUCE opens its display; it does nothing
    without libX11.
*/
namespace strictxerrors
{
    /** Xlib's XErrorEvent, field for field. */
    struct ErrorEvent
    {
        int type;
        void* display;
        unsigned long resourceId;
        unsigned long serial;
        unsigned char errorCode, requestCode, minorCode;
    };

    using Reporter = void (*) (const std::string& description);

    inline std::atomic<int>& errorCount()
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    inline std::atomic<Reporter>& reporter()
    {
        static std::atomic<Reporter> current { nullptr };
        return current;
    }

    inline void* libX11()
    {
        static void* const library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        return library;
    }

    inline std::string describe (void* display, const ErrorEvent& error)
    {
        using ErrorText = int (*) (void*, int, char*, int);
        using DatabaseText = int (*) (void*, const char*, const char*, const char*, char*, int);

        // Neither makes a request: both read Xlib's own tables.
        auto errorText = reinterpret_cast<ErrorText> (dlsym (libX11(), "XGetErrorText"));
        auto databaseText = reinterpret_cast<DatabaseText> (dlsym (libX11(), "XGetErrorDatabaseText"));

        char what[256] = {}, request[128] = {};
        const auto code = std::to_string ((int) error.requestCode);

        if (errorText != nullptr)
            errorText (display, error.errorCode, what, (int) sizeof (what));

        if (databaseText != nullptr)
            databaseText (display, "XRequest", code.c_str(), "", request, (int) sizeof (request));

        std::ostringstream text;
        text << "X error: " << what << ", request " << code << " (" << request << ", minor "
             << (int) error.minorCode << "), resource 0x" << std::hex << error.resourceId << std::dec
             << ", serial " << error.serial;
        return text.str();
    }

    inline int failOnXError (void* display, ErrorEvent* error)
    {
        const auto text = describe (display, *error);
        std::cerr << text << std::endl;
        ++errorCount();

        if (auto report = reporter().load())
            report (text);

        return 0;
    }

    /** Makes failOnXError the process's X error handler (again, if something
        replaced it); report, when given, hears of every error. */
    inline void install (Reporter report = nullptr)
    {
        using Handler = int (*) (void*, ErrorEvent*);
        using SetHandler = Handler (*) (Handler);

        if (report != nullptr)
            reporter() = report;

        if (libX11() == nullptr)
            return;

        if (auto set = reinterpret_cast<SetHandler> (dlsym (libX11(), "XSetErrorHandler")))
            set (failOnXError);
    }
}
