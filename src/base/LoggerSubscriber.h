// A live listener of every formatted line of the program (the telnet console
// while it shows the log). Called on whichever thread logs, under that logger's
// mutex: it must not log on the same category.
#pragma once

class LoggerSubscriber {
public:
    virtual ~LoggerSubscriber() = default;
    virtual void logLine(const char* line) = 0;
};
