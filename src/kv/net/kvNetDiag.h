// Diagnostics and small process services of the network unit: ping for the
// telnet command line, a shell run, and the status records written to a
// FIFO.
#pragma once

// Pings the first word of destination once ("/bin/ping -c 1 -q", no shell);
// ping's output goes to outputFd. A destination that would read as an option
// (a leading '-') is refused.
void kvPing(int outputFd, char* destination);

// The wait status of "/bin/sh -c command"; 1 for a null command, -1 when it
// could not be started or waited for. Under a system root, outside a
// namespace of the caller's own, the command is recorded instead (0).
int kvShellRun(const char* command);

// Writes one 7-byte record to the FIFO: the code, then the first six
// characters of text padded with zero bytes. 0, or 1 when the FIFO has no
// reader or cannot be opened (the open never waits for one).
int kvPipeWriteRecord(const char* fifoPath, char code, const char* text);
int kvPipeWriteDown(const char* fifoPath, const char* text); // code 'd'
int kvPipeWriteUp(const char* fifoPath, const char* text); // code 'u'
