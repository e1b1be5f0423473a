#pragma once

// Where the reader's bytes come from: a file device, a memory span, a test.
class XmlByteSource {
public:
    virtual ~XmlByteSource() = default;
    // Up to length bytes into buffer: the count read, 0 at the end of the
    // input, negative on a read error.
    virtual int readBlock(char* buffer, int length) = 0;
};
