#include "base/GZIODevice.h"

#include "base/Logger.h"
#include "kv/kvRegularFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zlib.h>

GZIODevice::GZIODevice(const char* path)
    : m_name(path ? path : "")
{
}

GZIODevice::~GZIODevice()
{
    close();
}

bool GZIODevice::open(int mode)
{
    const char* how = nullptr;
    switch (mode) {
    case c_ModeRead:
        how = "r";
        break;
    case c_ModeWrite:
    case c_ModeReadWrite:
        how = "r+";
        break;
    case c_ModeAppend:
        how = "a";
        break;
    case c_ModeTruncate:
        how = "w";
        break;
    default:
        return false;
    }
    close();
    if (mode != c_ModeRead) {
        m_file = gzopen(m_name.c_str(), how);
        return m_file != nullptr;
    }
    const int fd = kvOpenRegularFile(m_name.c_str());
    if (fd < 0) {
        if (errno == EINVAL)
            Logger::Instance()->Log(
                LogCat::Xml, LogLevel::Error, "GZIODevice::open %s is not a regular file", m_name.c_str());
        return false;
    }
    m_file = gzdopen(fd, how);
    if (!m_file)
        ::close(fd);
    return m_file != nullptr;
}

void GZIODevice::close()
{
    if (!m_file)
        return;
    gzclose(m_file);
    m_file = nullptr;
}

void GZIODevice::flush()
{
    if (m_file)
        gzflush(m_file, Z_NO_FLUSH);
}

int GZIODevice::size() const
{
    return 0;
}

int GZIODevice::at() const
{
    return m_file ? int(gztell(m_file)) : 0;
}

bool GZIODevice::at(int position)
{
    return m_file && position >= 0 && gzseek(m_file, position, SEEK_SET) != -1;
}

bool GZIODevice::atEnd() const
{
    return !m_file || gzeof(m_file);
}

int GZIODevice::readBlock(char* buffer, int length)
{
    if (!m_file || !buffer || length < 0)
        return -1;
    int n = gzread(m_file, buffer, unsigned(length));
    if (n == 0 && length > 0) {
        // zlib ends a truncated gzip stream like a complete one and keeps the
        // error aside: report it, or a cut file would parse as if whole.
        int error = Z_OK;
        gzerror(m_file, &error);
        if (error != Z_OK)
            return -1;
    }
    return n;
}

int GZIODevice::writeBlock(const char* buffer, int length)
{
    if (!m_file || !buffer || length <= 0)
        return 0;
    return gzwrite(m_file, buffer, unsigned(length));
}

int GZIODevice::readLine(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return -1;
    std::memset(buffer, 0, size_t(length));
    if (!m_file || !gzgets(m_file, buffer, length))
        return -1;
    return int(std::strlen(buffer));
}

int GZIODevice::getch()
{
    return m_file ? gzgetc(m_file) : -1;
}

int GZIODevice::putch(int c)
{
    return m_file ? gzputc(m_file, c) : -1;
}

int GZIODevice::ungetch(int c)
{
    if (!m_file || gzseek(m_file, -1, SEEK_CUR) == -1)
        return -1;
    return c;
}
