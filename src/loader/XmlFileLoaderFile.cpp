#include "loader/XmlFileLoader.h"

#include "base/GZIODevice.h"
#include "base/Logger.h"
#include "kv/kvTask.h"
#include "settings/SettingsSource.h"
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole of a plain regular file in bytes, in one read where its size
// allows: a project's page files are read one after another at start-up, and
// the compressed-file device spends more on buffers, copies and system calls
// for each than on its bytes. False for anything the device must judge (no
// regular file, a read error) and for a file in the gzip format, which the
// device inflates, and for a file larger than limit (when not 0), which the
// device reads only up to the reader's bound.
bool readPlainFile(const GfString& path, std::size_t limit, std::string& bytes)
{
    // As the device opens it: without blocking, so that a FIFO returns at
    // once, and judged on what was opened. A regular file's reads ignore the
    // non-blocking flag, so it stays.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    bool read
        = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (limit == 0 || static_cast<std::size_t>(st.st_size) <= limit);
    if (read) {
        // One byte more than the size: a short read is the end of the file.
        std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
        std::size_t have = 0;
        for (;;) {
            bytes.resize(have + want);
            const ssize_t got = ::read(fd, bytes.data() + have, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                read = false;
                break;
            }
            have += static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < want || (limit != 0 && have > limit))
                break; // the end, or grown past the bound that the reader refuses
            want = have; // the file grew: read on, doubling
        }
        bytes.resize(have);
    }
    ::close(fd);
    const bool gzip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
        && static_cast<unsigned char>(bytes[1]) == 0x8b;
    return read && !gzip;
}

const char* lastName(const GfString& path)
{
    std::size_t slash = path.rfind('/');
    return path.c_str() + (slash == GfString::npos ? 0 : slash + 1);
}

// Runs the parser over the source it was given, with the loader's lines: a
// file that opens counts as loaded, and what its reader took from it stays. A
// damaged one is named at a level that a panel logs by default, unless the
// caller reports it itself.
void parseOpened(const GfString& path, XmlParser& parser, bool* intact, long* tags)
{
    Logger* log = Logger::Instance();
    const bool damaged = parser.parseFile();
    if (intact)
        *intact = !damaged;
    if (!parser.refusal().empty())
        log->Log(LogCat::Xml, LogLevel::Error,
            "XmlFileLoader::loadFile file=%s is refused: %s; it is left out and the load goes on", path.c_str(),
            parser.refusal().c_str());
    else if (damaged && !intact)
        log->Log(LogCat::Xml, LogLevel::Error,
            "XmlFileLoader::loadFile file=%s is damaged: malformed or cut short at tag %d; what came before "
            "it is used",
            path.c_str(), parser.tagCount());
    *tags = parser.tagCount();
    log->Log(LogCat::Xml, LogLevel::Info, "Xml  Tags=%-5d File=(%s)", parser.tagCount(), lastName(path));
}

} // namespace

bool XmlFileLoader::loadFile(const GfString& path, XmlParser& parser, bool* intact)
{
    long tags = 0;
    const bool opened = readFile(path, parser, intact, &tags);
    m_tagCounter += tags;
    return opened;
}

bool XmlFileLoader::loadSettingsFile(const GfString& path, XmlParser& parser, bool* intact)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Xml, LogLevel::Diag, "Loading file %s", path.c_str());
    SettingsSource source(path);
    if (!source.open()) {
        log->Log(LogCat::Xml, LogLevel::Warn, "XmlFileLoader::loadFile ERROR opening file=%s", lastName(path));
        return false;
    }
    parser.setSource(&source);
    long tags = 0;
    parseOpened(path, parser, intact, &tags);
    m_tagCounter += tags;
    parser.setSource(nullptr);
    return true;
}

bool XmlFileLoader::readFile(const GfString& path, XmlParser& parser, bool* intact, long* tags)
{
    Logger* log = Logger::Instance();
    GZIODevice device(path.c_str());
    log->Log(LogCat::Xml, LogLevel::Diag, "Loading file %s", path.c_str());
    // A plain file is parsed from its bytes; what the device reads (a
    // compressed file) or refuses, and its log lines, stay with the device.
    std::string bytes;
    const bool plain = readPlainFile(path, parser.byteLimit(), bytes);
    XmlMemorySource memory(bytes);
    if (plain) {
        parser.setSource(&memory);
    } else if (!device.open(GZIODevice::c_ModeRead)) {
        log->Log(LogCat::Xml, LogLevel::Warn, "XmlFileLoader::loadFile ERROR opening file=%s", lastName(path));
        return false;
    } else {
        parser.setDevice(&device);
    }
    parseOpened(path, parser, intact, tags);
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
