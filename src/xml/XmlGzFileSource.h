#pragma once

#include "xml/XmlByteSource.h"

#include <memory>

// A data file read through zlib: gzip-compressed and plain files read alike.
class XmlGzFileSource final : public XmlByteSource {
public:
    // The opened file, or null (logged) when it cannot be opened.
    static std::unique_ptr<XmlGzFileSource> open(const char* path);
    ~XmlGzFileSource() override;
    XmlGzFileSource(const XmlGzFileSource&) = delete;
    XmlGzFileSource& operator=(const XmlGzFileSource&) = delete;

    int readBlock(char* buffer, int length) override;

private:
    explicit XmlGzFileSource(void* file) : m_file(file) {}
    void* m_file; // gzFile, kept opaque so zlib stays out of this header
};
