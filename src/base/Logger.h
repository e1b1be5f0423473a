// The program-wide logging front end: 28 categories, each a log-core logger
// named "zev." plus the category name; levels 0 (Diag) .. 4 (FATAL).
// (Interim interface: the full application logger replaces the bodies;
// signatures stay.)
#pragma once

namespace LogCat {
enum : int {
    Unknown = 0, Memory, Vorp, Dispatcher, ConfigurationData, VorpFileTransfer, Misc, Cache, Graphic, Xml,
    Command, Border, Setup, Channel, Level, Page, Button, Bargraph, TextArea, Phal, Input, Telnet, Power,
    Card, Network, Desktop, Sip, Debug, Count
};
}

namespace LogLevel {
enum : int { Diag = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };
}

class Logger {
public:
    static Logger* Instance();
    void Log(int category, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
