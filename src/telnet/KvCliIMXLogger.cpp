#include "telnet/KvCliIMXLogger.h"

#include "kv/kvFd.h"
#include "telnet/IMXTelnetSession.h"

#include <cstdarg>
#include <cstdio>

KvCliIMXLogger::KvCliIMXLogger(int socket, IMXTelnetSession* session)
    : m_socket(socket)
    , m_session(session)
{
}

KvCliIMXLogger::~KvCliIMXLogger()
{
    m_socket = 0;
}

int KvCliIMXLogger::print(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Written as the session writes: a client that went away fails the
    // write, it raises no SIGPIPE.
    return kvFdPrintf(m_socket, "%s", text);
}

int KvCliIMXLogger::read(char* buffer, int size)
{
    return m_session->readLine(buffer, size, false);
}
