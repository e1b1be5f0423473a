#include "loader/XmlFileLoader.h"

#include "base/GZIODevice.h"
#include "base/Logger.h"
#include "kv/kvTask.h"
#include "xml/XmlParser.h"

bool XmlFileLoader::loadFile(const GfString& path, XmlParser& parser, bool* intact)
{
    Logger* log = Logger::Instance();
    GZIODevice device(path.c_str());
    log->Log(LogCat::Xml, LogLevel::Diag, "Loading file %s", path.c_str());
    std::size_t slash = path.rfind('/');
    const char* fileName = path.c_str() + (slash == GfString::npos ? 0 : slash + 1);
    if (!device.open(GZIODevice::c_ModeRead)) {
        log->Log(LogCat::Xml, LogLevel::Warn, "XmlFileLoader::loadFile ERROR opening file=%s", fileName);
        return false;
    }
    parser.setDevice(&device);
    // A file that opens counts as loaded: what its reader took from it stays.
    // A damaged one is named at a level that a panel logs by default, unless
    // the caller reports it itself.
    const bool damaged = parser.parseFile();
    if (intact)
        *intact = !damaged;
    else if (damaged)
        log->Log(LogCat::Xml, LogLevel::Error,
            "XmlFileLoader::loadFile file=%s is damaged: malformed or cut short at tag %d; what came before "
            "it is used",
            path.c_str(), parser.tagCount());
    m_tagCounter += parser.tagCount();
    log->Log(LogCat::Xml, LogLevel::Info, "Xml  Tags=%-5d File=(%s)", parser.tagCount(), fileName);
    device.close();
    parser.setDevice(nullptr);
    return true;
}

void XmlFileLoader::startTiming()
{
    KvTime now;
    kvTimeGet(&now);
    m_tagCounter = 0;
    m_timingSeconds = static_cast<long>(now.seconds);
    m_timingMicroseconds = static_cast<long>(now.nanoseconds / 1000);
}

void XmlFileLoader::logTiming(const char* label)
{
    KvTime now;
    kvTimeGet(&now);
    long seconds = static_cast<long>(now.seconds) - m_timingSeconds;
    long microseconds = static_cast<long>(now.nanoseconds / 1000) - m_timingMicroseconds;
    if (microseconds < 0) {
        microseconds += 1000000;
        --seconds;
    }
    long milliseconds = (microseconds + 500) / 1000;
    if (milliseconds == 1000) { // rounded up to the next second
        milliseconds = 0;
        ++seconds;
    }
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Info, "Xml  %s  Tags=%ld  Time=%ld.%03ld sec", label, m_tagCounter,
        seconds, milliseconds);
}
