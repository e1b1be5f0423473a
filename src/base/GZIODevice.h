// The byte-stream device the XML readers read through. GZIODevice is the
// device over zlib's gzip file functions: opened for reading it delivers the
// uncompressed bytes of a gzip file, and, since zlib passes data without a gzip
// header through unchanged, the bytes of a plain file just as well, so project
// and page files may be stored compressed or not. GZIOMemory is the same
// device over a copy of a byte buffer.
//
// Readers: construct, open(c_ModeRead), readBlock until it returns 0 or less,
// close, destroy. A device belongs to the thread that parses with it.
#pragma once

#include <string>

struct gzFile_s;

class GZIODevice {
public:
    // The flag values of the readers' device interface.
    enum : int { c_ModeRead = 1, c_ModeWrite = 2, c_ModeReadWrite = 3, c_ModeAppend = 4, c_ModeTruncate = 8 };

    // Keeps the path; nothing is opened.
    explicit GZIODevice(const char* path);
    // Closes a stream still open, so a written stream is never lost.
    virtual ~GZIODevice();
    GZIODevice(const GZIODevice&) = delete;
    GZIODevice& operator=(const GZIODevice&) = delete;

    // Read opens with "r"; write and read-write with "r+" (which zlib refuses);
    // append with "a"; truncate with "w". Other modes open nothing.
    virtual bool open(int mode);
    virtual void close();
    virtual void flush();
    // 0: the uncompressed size is unknown before reading.
    virtual int size() const;
    // Position in the uncompressed data.
    virtual int at() const;
    virtual bool at(int position);
    virtual bool atEnd() const;
    // Count read, 0 at the end, -1 on error (a damaged or truncated file).
    virtual int readBlock(char* buffer, int length);
    // Count written (compressed), 0 on error.
    virtual int writeBlock(const char* buffer, int length);
    // Zero-fills length bytes and reads one line, newline included, of at most
    // length - 1 bytes; its length, or -1 at the end or on error.
    virtual int readLine(char* buffer, int length);
    // The next byte (0..255), -1 at the end.
    virtual int getch();
    // c, or -1 on error.
    virtual int putch(int c);
    // Moves the read position back one byte; the content is not changed, so
    // the next read returns the byte that was there. c, or -1 on failure.
    // Going back in a compressed file rereads it from its start.
    virtual int ungetch(int c);

    const char* name() const { return m_name.c_str(); }
    bool isOpen() const { return m_file != nullptr; }

private:
    std::string m_name;
    gzFile_s* m_file = nullptr;
};
