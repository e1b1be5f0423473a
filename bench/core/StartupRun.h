// One start of the built program under a laid-out system root, watched from
// outside: its standard error (the log, with the categories "xml" and "phal"
// raised) for the start-up lines, and the emulated frame buffer's state file
// ("/dev/fb0.var", rewritten by rename on every change) for the first pan of
// the display. The first pan is the first vsync pass that copied a painted
// rectangle onto a page and showed that page, so it marks the first page on
// the glass; the pages' black fill at device set-up does not move the pan
// offset and so is not taken for it. The end of the start is the start
// counter written back to 0 ("/tmp/UmData.bin"), which follows the power-up
// popups. The program is ended with SIGTERM once its start is over (plus a
// short grace for the first pan), and its peak resident set comes from
// wait4()'s rusage.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct StartupFigures {
    using Ms = std::optional<double>; // milliseconds from exec; empty: not reached
    Ms systemFiles; // "Xml  END SystemFiles"
    Ms setupPages; // "Xml  END SetupFiles"
    Ms projectLoaded; // "Xml  END ProjectFiles"
    Ms eventLoop; // "Started thread[EventLoop]"
    Ms firstFlip; // first non-zero "yoffset=" in "/dev/fb0.var"
    Ms startOver; // "/tmp/UmData.bin" back at 0: the power-up popups shown
    long peakRssKb = 0;
    std::string ending; // how the program ended, for the report
    std::string logTail; // the last lines of its log
};

struct StartupOptions {
    std::string program; // the zev binary
    std::string root; // the system root, laid out by tools/demo-root
    std::string gstRegistry; // GStreamer's registry, kept outside $HOME
    std::chrono::milliseconds startDeadline { 60000 };
    std::chrono::milliseconds flipGrace { 300 };
    std::chrono::milliseconds endDeadline { 10000 };
};

// Runs the program once. Throws std::runtime_error when it cannot be started.
StartupFigures runStartup(const StartupOptions& options);
