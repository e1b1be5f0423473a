#pragma once

#include "xml/XmlByteSource.h"

class GZIODevice;

// The reader's bytes from a stream device (a gzip or plain file, or memory)
// that the caller has opened for reading.
class XmlDeviceSource final : public XmlByteSource {
public:
    void attach(GZIODevice* device) { m_device = device; }
    int readBlock(char* buffer, int length) override;

private:
    GZIODevice* m_device = nullptr;
};
