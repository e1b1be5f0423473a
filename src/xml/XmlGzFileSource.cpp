#include "xml/XmlGzFileSource.h"

#include "base/Logger.h"

#include <zlib.h>

std::unique_ptr<XmlGzFileSource> XmlGzFileSource::open(const char* path)
{
    gzFile file = path ? gzopen(path, "rb") : nullptr;
    if (!file) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlGzFileSource::open Error file=%s",
                                path ? path : "(null)");
        return nullptr;
    }
    return std::unique_ptr<XmlGzFileSource>(new XmlGzFileSource(file));
}

XmlGzFileSource::~XmlGzFileSource()
{
    gzclose(static_cast<gzFile>(m_file));
}

int XmlGzFileSource::readBlock(char* buffer, int length)
{
    if (length <= 0)
        return 0;
    return gzread(static_cast<gzFile>(m_file), buffer, static_cast<unsigned>(length));
}
