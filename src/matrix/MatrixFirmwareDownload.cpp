// MatrixInputHandler's firmware download: the microcontroller's store mode,
// raw single-byte codes outside any frame, and 64-byte blocks each confirmed
// twice (data received, block written).
#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "matrix/MatrixInputHandler.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uint8_t c_header = 0xE3;
constexpr uint8_t c_writeOk = 0xE4;
constexpr uint8_t c_dataOk = 0xE7;
constexpr uint8_t c_ident = 0xEA;
constexpr uint8_t c_identAck = 0xEB;
constexpr uint8_t c_leave = 0xED;
constexpr int c_maxStrayFrames = 100;
constexpr int c_semaphoreMs = 45000;
constexpr uint16_t c_hcs12Low = 0x4000;
constexpr uint16_t c_hcs12High = 0xC000;
constexpr size_t c_hcs12Half = 16384;

Logger* log()
{
    return Logger::Instance();
}

// One line of a PSoC image: exactly eight hexadecimal byte values.
bool psocLine(const std::string& line, uint8_t out[8])
{
    std::istringstream in(line);
    for (int i = 0; i < 8; ++i) {
        std::string word;
        if (!(in >> word) || word.size() > 2 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        out[i] = static_cast<uint8_t>(std::stoul(word, nullptr, 16));
    }
    std::string rest;
    return !(in >> rest);
}

// The setup pages show how far the download is, after each written block.
void showProgress(SetupInterface* setup, size_t offset, size_t size)
{
    if (setup != nullptr)
        setup->showDownloadProgress(static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
}

} // namespace

MatrixInputHandler::LineRead MatrixInputHandler::readByte(uint8_t& byte, int timeoutMs)
{
    pollfd p { touchFd(), POLLIN, 0 };
    int ready;
    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return LineRead::TimedOut;
    // A line that hung up or failed reads as ready and then gives nothing.
    return ready > 0 && readn(touchFd(), &byte, 1) == 1 ? LineRead::Byte : LineRead::Failed;
}

bool MatrixInputHandler::waitForByte(uint8_t& byte, int timeoutMs)
{
    const LineRead read = readByte(byte, timeoutMs);
    if (read == LineRead::TimedOut)
        log()->Log(LogCat::Input, LogLevel::Warn, "waitForByte: select timed out after 3 seconds");
    return read == LineRead::Byte;
}

bool MatrixInputHandler::takeDownload(int timeoutMs)
{
    std::unique_lock lock(m_downloadLock);
    if (!m_downloadFree.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_downloading.load(); }))
        return false;
    m_downloading.store(true);
    return true;
}

void MatrixInputHandler::giveDownload()
{
    {
        std::lock_guard lock(m_downloadLock);
        m_downloading.store(false);
    }
    m_downloadFree.notify_all();
}

bool MatrixInputHandler::burnPSOCFile(const char* path, int target, SetupInterface* progress)
{
    log()->Print("MatrixInputHandler::burnPSOCFile");
    m_downloadSize = 0;
    m_downloadTarget = target;
    m_tookDownload = false;
    std::vector<uint8_t> image;
    if (!readPSOCFile(path, image))
        return false;
    log()->Print("Successfully read file [%s]", path);
    if (!enterPSOCDownloadMode(target)) {
        log()->Log(LogCat::Input, LogLevel::Error, "burnPSOCFile: Failed to enter PSOC download mode!");
        // The hold is given back only when this download took it: one that
        // timed out waiting leaves the running download its line.
        if (m_tookDownload)
            giveDownload();
        return false;
    }
    log()->Print("burnPSOCFile: Entered PSOC download .. ");
    const uint8_t page = target == 1 || target == 3 ? getDownloadPage(target) : 0;
    bool ok = mapPSOCData(image, page, progress);
    // Store mode is left whatever the blocks did.
    if (!exitPSOCDownloadMode()) {
        log()->Log(LogCat::Input, LogLevel::Error, "burnPSOCFile: Failed to exit PSOC download mode!");
        ok = false;
    } else {
        log()->Print("burnPSOCFile: Exited PSOC download size=%d", m_downloadSize);
    }
    giveDownload();
    return ok;
}

// The whole file is checked before anything is flashed: a PSoC image is at
// most 1,536 lines of eight hexadecimal bytes each, every line of it; an
// HCS12 image holds 1 to 32 KiB.
bool MatrixInputHandler::readPSOCFile(const char* path, std::vector<uint8_t>& image)
{
    log()->Print("MatrixInputHandler::readPSOCFile");
    if (m_hcs12) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            log()->Log(LogCat::Input, LogLevel::Error,
                "MatrixInputHandler::readPSOCFile: Could not open HCS12 file: %s", std::strerror(errno));
            return false;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) {
            log()->Log(LogCat::Input, LogLevel::Error, "Error reading %s: %s.", path, std::strerror(errno));
            return false;
        }
        if (bytes.empty() || bytes.size() > c_hcs12MaxImage) {
            log()->Log(LogCat::Input, LogLevel::Error,
                "MatrixInputHandler::readPSOCFile: HCS12 image %s has %zu bytes (1 to %zu allowed)", path, bytes.size(),
                c_hcs12MaxImage);
            return false;
        }
        image.assign((bytes.size() + c_blockSize - 1) / c_blockSize * c_blockSize, 0xFF);
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return true;
    }
    std::ifstream file(path);
    if (!file) {
        log()->Log(LogCat::Input, LogLevel::Error, "readPSOCFile: Could not open psoc file: %s", std::strerror(errno));
        return false;
    }
    // Bytes that a short file does not fill stay erased flash.
    image.assign(c_psocImageSize, 0xFF);
    std::string line;
    size_t lines = 0;
    while (std::getline(file, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        uint8_t values[8];
        if (lines * 8 >= c_psocImageSize || !psocLine(line, values)) {
            log()->Log(LogCat::Input, LogLevel::Error,
                "readPSOCFile: %s line %zu is not eight hexadecimal bytes of a %zu-byte image", path, lines + 1,
                c_psocImageSize);
            return false;
        }
        std::memcpy(image.data() + lines * 8, values, 8);
        ++lines;
    }
    if (lines == 0) {
        log()->Log(LogCat::Input, LogLevel::Error, "readPSOCFile: %s holds no image", path);
        return false;
    }
    return true;
}

bool MatrixInputHandler::enterPSOCDownloadMode(int target)
{
    log()->Print("MatrixInputHandler::enterPSOCDownloadMode Flushing microcontroller serial stream");
    ::tcflush(touchFd(), TCIOFLUSH);
    const int sent = target == 3 ? 1 : target;
    log()->Print("Sending STORE command target=%d", sent);
    const uint8_t store[] = { 'S', static_cast<uint8_t>(sent), 0, 0, 0, 0 };
    if (!sendPacket(store, sizeof store)) {
        log()->Log(LogCat::Input, LogLevel::Warn, "enterPSOCDownloadMode: failed to send packet");
        return false;
    }
    if (!takeDownload(scaled(c_semaphoreMs))) {
        log()->Log(LogCat::Input, LogLevel::Error, "burnPSOCFile: Unable to obtain semaphore ?!");
        return false;
    }
    m_tookDownload = true;
    if (!waitForAck())
        return false;
    log()->Print("Sending IDENT command");
    if (writen(touchFd(), &c_ident, 1) != 1) {
        log()->Log(LogCat::Input, LogLevel::Warn, "Failed to send IDENT");
        return false;
    }
    log()->Print("Waiting for IDAck");
    uint8_t byte = 0;
    if (!waitForByte(byte, scaled(3000))) {
        log()->Log(LogCat::Input, LogLevel::Warn, "Waiting for IDAck: timed out after %d ms", 1000);
        return false;
    }
    if (byte == c_identAck) {
        log()->Print("Entered microcontroller upgrade mode");
        return true;
    }
    log()->Log(LogCat::Input, LogLevel::Warn, "Expecting IDAck, received 0x%02X", byte);
    drainLine();
    return false;
}

// Frames and stray bytes until the store command's 'A'; after 100 of them,
// or a silent line, the download goes on regardless.
bool MatrixInputHandler::waitForAck()
{
    log()->Print("Waiting for ACK, ignoring all other packets");
    MatrixFrameDecoder frames;
    bool acked = false;
    int seen = 0;
    const MatrixFrameDecoder::Sink sink = [&](MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t) {
        ++seen;
        if (kind == MatrixFrameDecoder::Kind::Short && payload[0] == 'A')
            acked = true;
    };
    for (int bytes = 0; !acked && seen < c_maxStrayFrames && bytes < c_maxStrayFrames * 264; ++bytes) {
        uint8_t byte = 0;
        const LineRead read = readByte(byte, scaled(3000));
        if (read == LineRead::Failed) {
            log()->Log(LogCat::Input, LogLevel::Error, "Error reading microcontroller serial stream");
            return false;
        }
        if (read == LineRead::TimedOut) {
            log()->Log(LogCat::Input, LogLevel::Warn, "waitForByte: select timed out after 3 seconds");
            break;
        }
        if (byte != MatrixFrame::c_shortLeadIn && byte != MatrixFrame::c_extendedLeadIn && !frames.busy()) {
            log()->Log(LogCat::Input, LogLevel::Warn, "Unknown packet received: start byte is [0x%02X]", byte);
            ++seen;
            continue;
        }
        frames.feed(&byte, 1, sink);
    }
    return true;
}

void MatrixInputHandler::drainLine()
{
    uint8_t byte = 0;
    while (waitForByte(byte, scaled(1000)))
        log()->Log(LogCat::Input, LogLevel::Warn, "More unexpected data 0x%02X", byte);
}

bool MatrixInputHandler::mapPSOCData(const std::vector<uint8_t>& image, uint8_t page, SetupInterface* progress)
{
    log()->Print("mapPSOCData");
    const size_t size = image.size();
    for (size_t k = 0; k < size; k += c_blockSize) {
        const size_t length = std::min(c_blockSize, size - k);
        if (m_hcs12) {
            const auto address
                = static_cast<uint16_t>(k < c_hcs12Half ? c_hcs12Low + k : c_hcs12High + (k - c_hcs12Half));
            if (!writePSOCData(address, image.data() + k, length, page)) {
                log()->Log(LogCat::VorpFileTransfer, LogLevel::Warn, "Write FAILED at location 0x%04X", address);
                return false;
            }
        } else {
            const auto address = static_cast<uint16_t>(k);
            log()->Print("Writing PSOC at location 0x%04X", address);
            bool written = writePSOCData(address, image.data() + k, length, page);
            for (int attempt = 1; !written && attempt < c_blockAttempts; ++attempt) {
                log()->Log(LogCat::Input, LogLevel::Warn, "Executing re-write at location 0x%04X\n", address);
                written = writePSOCData(address, image.data() + k, length, page);
            }
            if (!written)
                return false;
        }
        showProgress(progress, k, size);
    }
    return true;
}

bool MatrixInputHandler::writePSOCData(uint16_t address, const uint8_t* data, size_t length, uint8_t page)
{
    m_downloadSize += static_cast<int>(length);
    const uint8_t sum = MatrixFrame::checksum(data, length);
    log()->Log(LogCat::Input, LogLevel::Diag,
        "MatrixInputHandler::writePSOCData page[0x%02X] offset[0x%X] len[%d] data[0x%X]", page, address,
        static_cast<int>(length), data[0]);
    std::vector<uint8_t> block;
    if (m_hcs12)
        block = { c_header, page, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
            static_cast<uint8_t>(length), sum };
    else
        block = { c_header, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
            static_cast<uint8_t>(length), sum };
    block.insert(block.end(), data, data + length);
    if (writen(touchFd(), block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        return false;
    const int timeout = scaled(m_hcs12 ? 10000 : 3000);
    const int category = m_hcs12 ? LogCat::VorpFileTransfer : LogCat::Input;
    uint8_t byte = 0;
    if (!waitForByte(byte, timeout)) {
        log()->Log(category, LogLevel::Warn,
            m_hcs12 ? "writePSOCData: Excpecting Data Ok, timed out after 10 secs"
                    : "writePSOCData: Expecting DataOk, didn't receive a response");
        return false;
    }
    if (byte != c_dataOk) {
        log()->Log(category, LogLevel::Warn,
            m_hcs12 ? "writePSOCData: Excpecting Data Ok, received 0x%02X"
                    : "writePSOCData: Expecting DataOk, received 0x%02X",
            byte);
        return false;
    }
    if (!waitForByte(byte, timeout)) {
        log()->Log(category, LogLevel::Warn,
            m_hcs12 ? "writePSOCData: Excpecting Write OK, timed out after 10 secs"
                    : "writePSOCData: Expecting WriteOK, didn't receive a response");
        return false;
    }
    if (byte != c_writeOk) {
        log()->Log(category, LogLevel::Warn,
            m_hcs12 ? "writePSOCData: Excpecting Write OK, received 0x%02X"
                    : "writePSOCData: Expecting WriteOK, received 0x%02X",
            byte);
        return false;
    }
    return true;
}

bool MatrixInputHandler::exitPSOCDownloadMode()
{
    bool ok = writen(touchFd(), &c_leave, 1) == 1;
    if (!ok)
        log()->Log(LogCat::Input, LogLevel::Warn, "exitPSOCDownloadMode: failed to write cmd [%X]", c_leave);
    uint8_t byte = 0;
    if (!waitForByte(byte, scaled(5000))) {
        log()->Log(LogCat::Input, LogLevel::Warn, "exitPSOCDownloadMode: Expecting WriteOK, didn't receive a response");
        ok = false;
    } else if (byte != c_writeOk) {
        log()->Log(LogCat::Input, LogLevel::Warn, "exitPSOCDownloadMode: Expecting WriteOK, received 0x%02X", byte);
        ok = false;
    }
    log()->Print("exitPSOCDownloadMode: exiting");
    return ok;
}
