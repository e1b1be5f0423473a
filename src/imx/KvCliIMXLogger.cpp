#include "imx/KvCliIMXLogger.h"

#include "imx/IMXTelnetSession.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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
    return static_cast<int>(::write(m_socket, text, std::strlen(text)));
}

int KvCliIMXLogger::read(char* buffer, int size)
{
    return m_session->readLine(buffer, size, false);
}
