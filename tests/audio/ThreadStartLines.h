// The start-up line of a named thread as the audio classes log it: its id,
// the priority of the thread option table, and the stack the thread runs on.
// The audio rows set no stack figure, so that is the platform's default.
#pragma once

#include "base/ThreadInfo.h"
#include "support/LogSink.h"

#include <pthread.h>
#include <string>

// The lines of the sink that start the thread with those figures.
inline int threadStartLines(const LogSink& lines, const char* name)
{
    const ThreadOption& option = ThreadInfo::instance()->getOption(name);
    size_t stack = 0;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    return lines.countWith(std::string("Started thread[") + name + "], tid[",
        "priority[" + std::to_string(option.priority()) + "], stack size[" + std::to_string(stack) + "]");
}
