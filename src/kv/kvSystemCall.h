// Running external commands from the operating-system layer.
#pragma once

// Runs command without a shell: the words of the command (split at white
// space; no quoting, variables or wildcards) are the arguments, the first the
// program's full path. Standard input is the null device. With outputFd > 0
// the command's output and errors go there line by line, each line written as
// "\r" + line, followed by "\r\n" at the end; otherwise they are discarded.
//
// timeoutSeconds >= 1 limits the whole run; the command is then killed,
// "Error - command timed out\r\n" goes to outputFd and the result is 203.
// Otherwise the result is 0 with the exit status (0..255) stored through
// exitStatus (127 when the program cannot be executed), or -1 when the
// command could not be started or was ended by a signal. The child is always
// collected, by its own process id.
int kvSystemCall(const char* command, int timeoutSeconds, int outputFd, int* exitStatus);

// Runs command through "/bin/sh -c" with its standard input and output on two
// pipes: the read end of the child's output in fromChild, the write end of
// its input in toChild. Returns the child's process id (the caller collects
// it with waitpid) or -1.
int kvPopen2(const char* command, int* fromChild, int* toChild);
