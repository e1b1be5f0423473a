// Small helpers of the real-server tests: whether a program is installed,
// files in the test's temporary folder, VNC password files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A mkstemp/mkdtemp template in TMPDIR (tools/test points it into the test's
// system root), else /tmp.
inline std::string tempTemplate(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + name + "-XXXXXX";
}

// A VNC password file as vncpasswd writes it, made with x11vnc's own tool;
// empty when it could not be made.
inline std::string passwordFile(const std::string& password)
{
    std::string path = tempTemplate("rfbclient-pw");
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    ::close(fd);
    const std::string command = "x11vnc -storepasswd '" + password + "' " + path + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
}
