// Lines a thread holds back instead of logging them: while a receiver is held
// on a thread (Logger::holdLines), every Log and Print of that thread hands
// the line's category, level and formatted text to it and prints nothing.
// A reader working for another thread keeps its lines this way, and that
// thread logs them later with Logger::logHeld, in the order it chooses, so
// that what appears is what one thread reading everything would have logged.
#pragma once

class LoggerHeldLines {
public:
    virtual ~LoggerHeldLines() = default;
    virtual void heldLine(int category, int level, const char* text) = 0;
};
