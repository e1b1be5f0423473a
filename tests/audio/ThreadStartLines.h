// The start-up line of a named thread as the audio classes log it: its id,
// and the priority and stack size of the thread option table.
#pragma once

#include "base/ThreadInfo.h"
#include "support/LogSink.h"

#include <string>

// The lines of the sink that start the thread with the table's figures.
inline int threadStartLines(const LogSink& lines, const char* name)
{
    const ThreadOption& option = ThreadInfo::instance()->getOption(name);
    return lines.countWith(std::string("Started thread[") + name + "], tid[",
        "priority[" + std::to_string(option.priority()) + "], stack size[" + std::to_string(option.stackSize()) + "]");
}
