// The "Started thread[...]" line of a thread that runs now: the system's
// name of the thread its tid names, which only a real tid gives.
#pragma once

#include <pthread.h>

#include <cstdlib>
#include <string>
#include <vector>

// Empty when there is not exactly one such line, or its tid names no thread.
inline std::string startedThreadsName(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string start = "Started thread[" + name + "], tid[";
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(start) != std::string::npos)
            found.push_back(line);
    if (found.size() != 1)
        return {};
    const std::string& line = found.front();
    const unsigned long tid = std::strtoul(line.c_str() + line.find(start) + start.size(), nullptr, 10);
    char system[16] = {};
    if (tid == 0 || pthread_getname_np(static_cast<pthread_t>(tid), system, sizeof system) != 0)
        return {};
    return system;
}
