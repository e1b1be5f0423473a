// The native side of the system-call helper's requests: how this process runs
// a request itself when no helper is installed. Under a system root a command
// that would change the machine is recorded (kvHostAction.h) and reported as
// done, with result 0.
#pragma once

#include <string>

// Runs the line through "/bin/sh -c" and waits for it (its own child only).
// The raw wait status, as system() gives it; -1 when it cannot be started.
int kvNativeShell(const std::string& line);

// Starts the line through the shell in the background and returns at once:
// 0 when started, -1 when not.
int kvNativeShellDetached(const std::string& line);

// kvSystemCall of the command (no shell): its result when that is not 0,
// otherwise the command's exit status.
int kvNativeNoShell(const std::string& command, int timeoutSeconds, int outputFd);
