// What the image and cache tests share: a platform whose cache root lies in
// the test's own system root, flash-cache settings the test sets, the fixture
// files and a line collector for the log.
#pragma once

#include "graphics/GfCacheSettings.h"
#include "graphics/GfImage.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Everything a writer put into a pipe and closed.
inline std::string imagesReadAll(int fd)
{
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

// 141 bytes of PNG: the header of a 1x1 picture, then a text chunk whose
// length claims 0x7FFFFFF0 bytes, cut off after 100 of them.
inline std::string imagesTextChunkBomb()
{
    auto word = [](uint32_t value) {
        return std::string { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    };
    const std::string header = std::string("IHDR") + word(1) + word(1) + std::string("\x08\x02\x00\x00\x00", 5);
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size()));
    return std::string("\x89PNG\r\n\x1a\n", 8) + word(13) + header + word(crc) + word(0x7FFFFFF0) + "tEXt"
        + std::string("k\0", 2) + std::string(98, 'A');
}

class ImagesFakePhal : public FakePhal {
public:
    bool imageCacheCapability() override { return m_flash; }
    int getRamdiskSize() override { return m_ramdisk; }

    bool m_flash = true;
    int m_ramdisk = 0;
};

class ImagesCacheSettings : public GfCacheSettings {
public:
    bool isNvCacheEnabled() override { return m_enabled; }
    uint32_t getNvCacheSize() override { return m_sizeMiB; }
    void setNvCacheSize(uint32_t mib) override { m_sizeMiB = mib; }
    void updateLocalFile() override { ++m_writes; }

    bool m_enabled = true;
    uint32_t m_sizeMiB = 8;
    int m_writes = 0;
};

// Every test under its own system root, with the platform and settings above
// installed.
class ImagesTest : public SysRootTest {
protected:
    void SetUp() override
    {
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&m_phal);
        m_previousSettings = GfCacheSettings::set(&m_settings);
        Logger::Instance()->Enable("cache");
        Logger::Instance()->Enable("graphic");
    }
    void TearDown() override
    {
        // Back to the start-up level: only ERROR and FATAL pass.
        kvLogSetLevel(kvLogGetLogger("zev.cache"), 2);
        kvLogSetLevel(kvLogGetLogger("zev.graphic"), 2);
        GfCacheSettings::set(m_previousSettings);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }

    static std::string dataPath(const std::string& name) { return std::string(ZEV_TEST_DATA) + "/" + name; }
    static std::vector<unsigned char> readData(const std::string& name)
    {
        std::ifstream in(dataPath(name), std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    // The cache directory of the platform inside this test's root.
    std::string cacheDir() const { return sysroot.path("/opt/qel/cache"); }

    ImagesFakePhal m_phal;
    ImagesCacheSettings m_settings;
    LineCollector m_log;

private:
    PHAL* m_previousPhal = nullptr;
    GfCacheSettings* m_previousSettings = nullptr;
};
