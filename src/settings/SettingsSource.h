// The bytes of a settings file for the XML reader. A settings file is a few
// kilobytes; whatever stands in its place (a link to a device, a FIFO, a log
// or an image, a compressed file that inflates without end) is taken only as
// far as a settings file goes: only a regular file is opened, one larger than
// c_kvSettingsFileLimit is refused whole, and reading stops with an error
// once that many bytes came out (a gzip file inflated, or a file that grew).
// Refusals are logged as errors naming the file; the reader then starts on
// the defaults as for a damaged file.
#pragma once

#include "base/GZIODevice.h"
#include "base/GfString.h"
#include "xml/XmlByteSource.h"

#include <cstddef>

class SettingsSource final : public XmlByteSource {
public:
    explicit SettingsSource(const GfString& path);

    // False for a file that is missing or refused (logged here) or that
    // cannot be opened.
    bool open();
    // As the device, but -1 (logged once) past the limit.
    int readBlock(char* buffer, int length) override;

private:
    GZIODevice m_device;
    std::size_t m_read = 0;
    bool m_overrun = false;
};
