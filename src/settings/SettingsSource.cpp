/*
 * Feeds a settings file to the XML reader under a size limit checked twice: on the stored size
 * before opening, and on the running count of bytes delivered. Call open() before readBlock().
 */
#include "settings/SettingsSource.h"

#include "base/Logger.h"
#include "kv/kvRegularFile.h"

#include <sys/stat.h>

SettingsSource::SettingsSource(const GfString& path)
    : m_device(path.c_str())
{
}

bool SettingsSource::open()
{
    // stat does not open: a FIFO is left to the device, which refuses it
    // without blocking.
    struct stat st { };
    // A file of exactly the limit is accepted. When stat fails, the device's own open decides the
    // result.
    if (::stat(m_device.name(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > c_kvSettingsFileLimit) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error,
            "SettingsSource::open %s refused: %lld bytes, more than a settings file holds (%lld); it is not read",
            m_device.name(), static_cast<long long>(st.st_size), static_cast<long long>(c_kvSettingsFileLimit));
        return false;
    }
    return m_device.open(GZIODevice::c_ModeRead);
}

int SettingsSource::readBlock(char* buffer, int length)
{
    if (m_overrun)
        return -1;
    const int got = m_device.readBlock(buffer, length);
    // Only positive results count: a negative one cast to size_t would become huge and trip the
    // limit.
    if (got > 0)
        m_read += static_cast<std::size_t>(got);
    if (m_read > static_cast<std::size_t>(c_kvSettingsFileLimit)) {
        // Latches the refusal: the crossing block is dropped whole, and later calls fail without
        // touching the device.
        m_overrun = true;
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error,
            "SettingsSource::readBlock %s gives more than a settings file holds (%lld bytes); read no further",
            m_device.name(), static_cast<long long>(c_kvSettingsFileLimit));
        return -1;
    }
    return got;
}
