/*
 * Supplies shared parts of the parameter storage: a checksum over memory, and a counter file that
 * is read afresh on each request and rewritten in full on each write.
 */
#include "phal/NvInterface.h"

#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr const char* c_umDataPath = "/tmp/UmData.bin";

} // namespace

uint32_t NvInterface::calculateCrc(uint32_t seed, const uint8_t* buffer, int length)
{
    // zlib answers 0 for a null buffer; handing back the seed keeps a CRC chained over several
    // calls intact.
    if (!buffer || length <= 0)
        return seed;
    return static_cast<uint32_t>(crc32(seed, buffer, static_cast<uInt>(length)));
}

int NvInterface::getUmData()
{
    std::string path = kvSysPath(c_umDataPath);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint8_t bytes[4];
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof bytes))
        return 0;
    // Bytes 01 02 00 00 give 1 + 2 * 256 = 513. The cast keeps a top byte of 128 or more out of an
    // int's sign bit.
    uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    m_umData = static_cast<int>(value);
    return m_umData;
}

int NvInterface::setUmData(int value)
{
    m_umData = value;
    std::string path = kvSysPath(c_umDataPath);
    uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
        static_cast<uint8_t>(v >> 24) };
    KvFileReplacer out(path);
    return out.write(bytes, sizeof bytes) && out.commit(0644) ? 0 : -1;
}
