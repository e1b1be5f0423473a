#include "imx/IMXNvInterface.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

uint32_t storedCrc(const uint8_t* image)
{
    const uint8_t* p = image + IMXNvInterface::c_blockSize;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void storeCrc(uint8_t* image, uint32_t crc)
{
    uint8_t* p = image + IMXNvInterface::c_blockSize;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(crc >> (8 * i));
}

// Whole-buffer reads and writes at offset 0; the count done, -1 on error.
ssize_t readAt0(int fd, uint8_t* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t writeAt0(int fd, const uint8_t* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd, buffer + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool readImage(const std::string& path, uint8_t* image)
{
    KvUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && readAt0(fd.get(), image, IMXNvInterface::c_imageSize) == IMXNvInterface::c_imageSize;
}

// The mirror is replaced whole, so the delayed EEPROM write never reads half
// of an update.
bool replaceFile(const std::string& path, const uint8_t* data, size_t length)
{
    KvFileReplacer replacer(path);
    // Each update is a new file: 0644, whatever the old one had.
    return replacer.write(data, length) && replacer.commitWithMode(0644);
}

} // namespace

IMXNvInterface::IMXNvInterface(TimerManager& timers)
    : TimerInterface(timers)
    , m_mutex(makeKvMutex())
    , m_eepromPath(kvSysPath(c_eepromPath))
    , m_workingPath(kvSysPath(c_workingPath))
    , m_mirrorPath(kvSysPath(c_mirrorPath))
{
    eeOpen();
}

IMXNvInterface::~IMXNvInterface()
{
    // The timer must not fire into a half-destroyed object.
    bool pending = timerStop(c_eepromTimer);
    timerStopAll();
    if (pending)
        writeEepromFromMirror();
}

bool IMXNvInterface::imageIsValid(const uint8_t* image)
{
    return calculateCrc(0, image, c_blockSize) == storedCrc(image);
}

int IMXNvInterface::validateCRC(const std::string& path)
{
    KvUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Error, "IMXNvInterface::validateCRC(%s): cannot open file", path.c_str());
        return -1;
    }
    uint8_t image[c_imageSize];
    ssize_t n = readAt0(fd.get(), image, sizeof image);
    if (n < c_imageSize) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "IMXNvInterface::validateCRC(%s): insufficient data %i bytes read", path.c_str(), static_cast<int>(n));
        return -1;
    }
    uint32_t computed = calculateCrc(0, image, c_blockSize);
    if (computed != storedCrc(image)) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXNvInterface::validateCRC(%s): CRC mismatch %lx %lx",
            path.c_str(), static_cast<unsigned long>(computed), static_cast<unsigned long>(storedCrc(image)));
        return -1;
    }
    return 0;
}

void IMXNvInterface::eeOpen()
{
    KvMutexLocker lock(m_mutex.get());
    if (m_working.valid())
        return;
    uint8_t image[c_imageSize] = {};
    bool fromMirror = false;
    if (validateCRC(m_workingPath) == 0) {
        m_working.reset(::open(m_workingPath.c_str(), O_RDWR | O_CLOEXEC));
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "IMXNvInterface::eeOpen: %s good", m_workingPath.c_str());
    } else {
        bool haveImage = false;
        if (validateCRC(m_eepromPath) == 0) {
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "IMXNvInterface::eeOpen: %s good, copying to %s",
                m_eepromPath.c_str(), m_workingPath.c_str());
            if (!readImage(m_eepromPath, image)) {
                Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
                    "IMXNvInterface::eeOpen : Error opening EEPROM_PATH device file: errno=%x", errno);
                return;
            }
            haveImage = true;
        } else if (validateCRC(m_mirrorPath) == 0 && readImage(m_mirrorPath, image)) {
            // Working copy and EEPROM both lost: the mirror still holds the
            // block, and must not be zeroed along with them.
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "IMXNvInterface::eeOpen: %s and %s bad, restoring %s",
                m_eepromPath.c_str(), m_workingPath.c_str(), m_mirrorPath.c_str());
            haveImage = fromMirror = true;
        }
        if (!haveImage) {
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Info,
                "IMXNvInterface::eeOpen: %s and %s bad, zeroing out data", m_eepromPath.c_str(), m_workingPath.c_str());
            storeCrc(image, calculateCrc(0, image, c_blockSize));
        }
        m_working.reset(::open(m_workingPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (m_working.valid()
            && (writeAt0(m_working.get(), image, c_imageSize) != c_imageSize
                || ::ftruncate(m_working.get(), c_imageSize) != 0))
            Logger::Instance()->Log(
                LogCat::Phal, LogLevel::Error, "IMXNvInterface::eeOpen: cannot write %s", m_workingPath.c_str());
    }
    if (!m_working.valid()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "IMXNvInterface::eeOpen : Error opening BACKUP device file: errno=%x", errno);
        return;
    }
    if (fromMirror)
        timerStart(c_eepromDelayMs, 1, c_eepromTimer);
    if (::access(m_mirrorPath.c_str(), R_OK | W_OK) != 0) {
        KvUniqueFd created(::open(m_mirrorPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        created.reset();
        verifyNv();
    }
}

int IMXNvInterface::eepromRead(int offset, uint8_t* destination, int length)
{
    KvMutexLocker lock(m_mutex.get());
    if (offset < 0 || length < 0 || offset + length > c_imageSize || !destination) {
        Logger::Instance()->Print("IMXNvInterface::eepromRead Error Reading %d bytes [%d]\n", length, offset);
        return -3;
    }
    ssize_t n = m_working.valid() ? readAt0(m_working.get(), m_image, static_cast<size_t>(offset + length)) : -1;
    if (n != offset + length) {
        Logger::Instance()->Print(
            "IMXNvInterface::eepromRead Error Reading %d bytes [%d]\n", offset + length, static_cast<int>(n));
        return -3;
    }
    std::memcpy(destination, m_image + offset, static_cast<size_t>(length));
    return 0;
}

int IMXNvInterface::getData(uint8_t* buffer)
{
    // A failed read must not pass for a block.
    return eepromRead(0, buffer, c_blockSize) == 0 ? c_blockSize : 0;
}

uint32_t IMXNvInterface::getDataCrc()
{
    uint8_t word[4] = {};
    eepromRead(c_blockSize, word, 4);
    return word[0] | (word[1] << 8) | (word[2] << 16) | (static_cast<uint32_t>(word[3]) << 24);
}

int IMXNvInterface::setData(const uint8_t* block, int size, uint32_t crc)
{
    if (!block || size != c_blockSize) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXNvInterface::setData: bad block of %d bytes", size);
        return -1;
    }
    KvMutexLocker lock(m_mutex.get());
    uint8_t image[c_imageSize];
    std::memcpy(image, block, c_blockSize);
    storeCrc(image, crc);
    bool mirrored = replaceFile(m_mirrorPath, image, c_imageSize);
    Logger::Instance()->Print(mirrored ? "IMXNvInterface::setData -- Successful data write"
                                       : "IMXNvInterface::setData -- Failed to write data");
    int working = eepromWrite(0, image, c_imageSize);
    // Either copy missing means the block does not survive as it should.
    return mirrored && working == 0 ? 0 : -1;
}

int IMXNvInterface::eepromWrite(int, const uint8_t* source, int length)
{
    KvMutexLocker lock(m_mutex.get());
    timerStart(c_eepromDelayMs, 1, c_eepromTimer);
    if (!source || length < 0 || length > c_imageSize)
        return -1;
    ssize_t written = m_working.valid() ? writeAt0(m_working.get(), source, static_cast<size_t>(length)) : -1;
    Logger::Instance()->Print(
        "IMXNvInterface::eepromWrite Wrote %d bytes, count %d\n", static_cast<int>(written), length);
    return written == length ? 0 : -1;
}

void IMXNvInterface::timerDone(int id)
{
    if (id == c_eepromTimer)
        writeEepromFromMirror();
}

void IMXNvInterface::writeEepromFromMirror()
{
    KvMutexLocker lock(m_mutex.get());
    uint8_t image[c_imageSize];
    if (!readImage(m_mirrorPath, image))
        return;
    if (!imageIsValid(image)) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "IMXNvInterface::timerDone %s fails its CRC, EEPROM left as it is", m_mirrorPath.c_str());
        return;
    }
    // The EEPROM is a device file: never created, only written.
    KvUniqueFd eeprom(::open(m_eepromPath.c_str(), O_WRONLY | O_CLOEXEC));
    if (!eeprom.valid())
        return;
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "IMXNvInterface::timerDone writing to EEProm");
    if (writeAt0(eeprom.get(), image, c_imageSize) != c_imageSize)
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Error, "IMXNvInterface::timerDone EEPROM write failed: %s", std::strerror(errno));
}

int IMXNvInterface::verifyNv()
{
    KvMutexLocker lock(m_mutex.get());
    if (::access(m_mirrorPath.c_str(), F_OK) != 0)
        return -1;
    uint8_t image[c_imageSize];
    if (eepromRead(0, image, c_imageSize) != 0)
        return -1;
    uint8_t mirror[c_imageSize] = {};
    bool same = readImage(m_mirrorPath, mirror) && std::memcmp(image, mirror, c_imageSize) == 0;
    if (!same) {
        replaceFile(m_mirrorPath, image, c_imageSize);
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXNvInterface::verifyNv: Updating with eeprom");
    } else {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "IMXNvInterface::verifyNv: no eeprom update is required");
    }
    // An EEPROM that lags behind (a write lost at a power cut) catches up.
    uint8_t eeprom[c_imageSize];
    if (!readImage(m_eepromPath, eeprom) || std::memcmp(image, eeprom, c_imageSize) != 0)
        timerStart(c_eepromDelayMs, 1, c_eepromTimer);
    return 0;
}

int IMXNvInterface::recoverNv()
{
    KvMutexLocker lock(m_mutex.get());
    uint8_t image[c_imageSize];
    if (::access(m_mirrorPath.c_str(), F_OK) != 0)
        return -1;
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXNvInterface::recoverNv");
    if (!readImage(m_mirrorPath, image) || !imageIsValid(image))
        return -1;
    return eepromWrite(0, image, c_imageSize);
}
