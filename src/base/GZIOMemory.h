// The stream device over the device's own copy of a byte buffer (a reply
// received over the network, parsed by the XML reader). The data never grows:
// writes overwrite the copy in place.
#pragma once

#include "base/GZIODevice.h"

#include <memory>

class GZIOMemory : public GZIODevice {
public:
    // Copies count bytes; a count of 0 (or a failed copy) is logged and leaves
    // a device that does not open.
    GZIOMemory(const void* bytes, int count);
    ~GZIOMemory() override;

    // True when it holds data; the mode is ignored.
    bool open(int mode) override;
    void close() override { }
    void flush() override { }
    int size() const override { return m_size; }
    int at() const override { return m_pos; }
    // Moves to 0 <= position < size; otherwise false and the position stays.
    bool at(int position) override;
    bool atEnd() const override { return m_pos >= m_size; }
    // Zero-fills length bytes, then copies what is left up to length.
    int readBlock(char* buffer, int length) override;
    int writeBlock(const char* buffer, int length) override;
    // Zero-fills length bytes, copies up to and including the next newline, at
    // most length - 1 bytes; the count, 0 at the end.
    int readLine(char* buffer, int length) override;
    // The next byte (0..255), -1 at the end, as the file device.
    int getch() override;
    // Stores c at the position and advances; c, or -1 at the end.
    int putch(int c) override;
    // Moves back one byte (staying at 0) and stores c there; c, or -1 without data.
    int ungetch(int c) override;

private:
    int remaining() const { return m_size - m_pos; }

    std::unique_ptr<char[]> m_data;
    int m_pos = 0;
    int m_size = 0;
};
