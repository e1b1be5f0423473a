// Disk files (file type 4): receive into the user storage and send from it.
#include "vorp/P7VORPFileTransfer.h"

#include "event/CommunicationDispatcher.h"
#include "kv/kvFilePath.h"
#include "kv/kvFs.h"
#include "kv/kvLog.h"
#include "vorp/VorpFileTransferCodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

std::string host(const std::string& path)
{
    return kvFileHostPath(path.c_str());
}

// Writes all of it; false on a short write.
bool writeAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// A new file with these bytes, flushed to the disk.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    int fd = ::open(host(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

void P7VORPFileTransfer::ProcessFileTransferFile(const VorpFileTransferRequest& r)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (m_state) {
    case Idle:
        m_sendPath.clear();
        fileIdle(r);
        break;
    case Receiving:
        if (m_receiveType == VorpFt::DiskFile)
            fileReceiving(r);
        else
            nak(r, VorpFt::NakUnexpectedReceive);
        break;
    default:
        fileSending(r);
        break;
    }
}

void P7VORPFileTransfer::fileIdle(const VorpFileTransferRequest& r)
{
    switch (r.function) {
    case VorpFt::File_MemQry: {
        int64_t free = std::max<int64_t>(userFreeSpace(), 0);
        kvLogDebug(m_log, "File transfer FileTransfer_File_MemQry DiskFree: %lld", static_cast<long long>(free));
        uint32_t low = uint32_t(std::min<int64_t>(free, 0xFFFFFFFF));
        reply(r, VorpFt::File_MemRsp, { uint16_t(low >> 16), uint16_t(low), 0, 0 });
        break;
    }
    case VorpFt::File_RxReq:
        fileReceiveRequest(r);
        break;
    case VorpFt::File_TxReq:
        fileSendRequest(r);
        break;
    case VorpFt::BatchStart: {
        const unsigned count = VorpFileTransferCodec::u16(r.data, 0).value_or(0);
        kvLogDebug(m_log, "File transfer batch start of %u files", count);
        purgeImageCacheOnce();
        CommunicationDispatcher::getInstance()->ftpBatchStart(int(count));
        break;
    }
    case VorpFt::BatchEnd:
        kvLogDebug(m_log, "File transfer batch end");
        CommunicationDispatcher::getInstance()->ftpBatchEnd();
        break;
    default:
        break;
    }
}

void P7VORPFileTransfer::fileReceiveRequest(const VorpFileTransferRequest& r)
{
    kvLogDebug(m_log, "File transfer FileTransfer_File_RxReq");
    auto size = VorpFileTransferCodec::u32(r.data, 0);
    auto requested = VorpFileTransferCodec::u32(r.data, 4);
    auto name = VorpFileTransferCodec::text(r.data, 8);
    if (!size || !requested || !name) {
        kvLogError(m_log, "File transfer receive request too short (%zu bytes)", r.data.size());
        nak(r, VorpFt::NakOpen);
        return;
    }
    kvLogDebug(m_log, "File transfer: filesize = %lu, timeout = %lu ms", static_cast<unsigned long>(*size),
        static_cast<unsigned long>(*requested));
    auto target = m_paths.toUser(*name);
    if (!target || *target + "/" == m_paths.root()) {
        kvLogError(m_log, "File transfer refused name (%s)", name->c_str());
        nak(r, VorpFt::NakOpen);
        return;
    }
    // The target's directory, one level, as a master expects of a new folder.
    std::string dir = target->substr(0, target->rfind('/'));
    if (dir.size() >= m_paths.root().size() && ::mkdir(host(dir).c_str(), 0755) != 0 && errno != EEXIST) {
        kvLogError(m_log, "File transfer error opening file (%s): %s", dir.c_str(), std::strerror(errno));
        nak(r, VorpFt::NakOpen);
        return;
    }
    struct stat st { };
    int64_t existing = 0;
    if (::lstat(host(*target).c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            kvLogError(m_log, "File transfer error opening file (%s): not a plain file", target->c_str());
            nak(r, VorpFt::NakOpen);
            return;
        }
        existing = st.st_size;
    }
    int64_t free = userFreeSpace();
    if (free + existing < int64_t(*size)) {
        kvLogWarn(m_log, "File transfer NAK no space Free: %lld Required: %lld",
            static_cast<long long>(free + existing), static_cast<long long>(*size));
        nak(r, VorpFt::NakNoSpace);
        return;
    }
    // A receiver may buffer every file; otherwise only one the disk cannot
    // hold beside the old one is buffered.
    m_buffered = UseMemoryBuffering() || free < int64_t(*size);
    if (m_buffered) {
        kvLogInfo(m_log, "File transfer attempting to use memory buffering");
        try {
            if (*size > c_maxMemoryBuffer)
                throw std::bad_alloc();
            m_buffer.reserve(*size);
        } catch (const std::bad_alloc&) {
            kvLogWarn(
                m_log, "File transfer not enough memory for buffering %lu bytes", static_cast<unsigned long>(*size));
            m_buffered = false;
            // The old file stays: nothing of it is removed before the new one
            // is whole, so without a buffer the disk must hold both.
            if (free < int64_t(*size)) {
                nak(r, VorpFt::NakNoSpace);
                return;
            }
        }
    }
    m_lFileTransferTimeout = c_fileTimeout;
    if (*requested > c_fileTimeout)
        m_lFileTransferTimeout = std::min(*requested, c_maxTimeout);
    if (!m_buffered) {
        auto temp = m_paths.toUser(GetTempFileName());
        m_fd = temp ? ::open(host(*temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
        kvLogDebug(m_log, "File transfer opening temporary disk file");
        if (m_fd < 0) {
            kvLogError(m_log, "File transfer error opening file");
            nak(r, VorpFt::NakOpen);
            return;
        }
        m_tempPath = *temp;
    }
    m_fileName = *target;
    kvLogDebug(m_log, "File transfer OK");
    reply(r, VorpFt::File_RxRsp,
        { uint16_t(VorpFt::c_blockSize), uint16_t(m_lFileTransferTimeout >> 16), uint16_t(m_lFileTransferTimeout) });
    m_peerSystem = r.srcSystem;
    m_peerDevice = r.srcDevice;
    setActive(r.srcSystem, r.srcDevice);
    m_bytesDone = 0;
    m_lFileTransferFileSize = *size;
    m_receiveType = VorpFt::DiskFile;
    m_state = Receiving;
    armDeadline();
    notifyReceiveStart();
}

void P7VORPFileTransfer::fileReceiving(const VorpFileTransferRequest& r)
{
    if (r.function == VorpFt::Data)
        fileReceiveData(r);
    else if (r.function == VorpFt::EOT)
        fileReceiveEnd(r);
    else {
        kvLogInfo(m_log, "File transfer rxData some other message received (NAKing)");
        nak(r, VorpFt::NakUnexpectedReceive);
    }
}

void P7VORPFileTransfer::fileReceiveData(const VorpFileTransferRequest& r)
{
    auto length = VorpFileTransferCodec::u16(r.data, 0);
    std::span<const uint8_t> block = r.data.size() >= 2 ? r.data.subspan(2) : std::span<const uint8_t>();
    // The block must be in the message and within the announced size: the
    // master cannot write past what it asked room for.
    if (!length || *length > block.size() || *length > VorpFt::c_blockSize
        || uint64_t(m_bytesDone) + *length > m_lFileTransferFileSize) {
        kvLogError(m_log, "File transfer bad block of %u bytes (%zu in the message, %lu of %lu done)",
            unsigned(length.value_or(0)), block.size(), static_cast<unsigned long>(m_bytesDone),
            static_cast<unsigned long>(m_lFileTransferFileSize));
        setFileTransferStateIdle();
        nak(r, VorpFt::NakWrite);
        return;
    }
    block = block.first(*length);
    bool ok = true;
    if (m_buffered)
        m_buffer.insert(m_buffer.end(), block.begin(), block.end());
    else
        ok = writeAll(m_fd, block.data(), block.size());
    if (!ok) {
        kvLogError(m_log, "File transfer error writing: %s", std::strerror(errno));
        setFileTransferStateIdle();
        nak(r, VorpFt::NakWrite);
        return;
    }
    m_bytesDone += *length;
    notifyReceiveProgress();
    kvLogDebug(m_log, "File transfer ACK");
    ack(r);
    armDeadline();
}

void P7VORPFileTransfer::fileReceiveEnd(const VorpFileTransferRequest& r)
{
    kvLogDebug(m_log, "File transfer EOT");
    bool ok = commitReceived();
    notifyReceiveComplete(ok);
    setFileTransferStateIdle();
    if (ok)
        GenerateFileTransferEOTR(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType);
    else
        nak(r, VorpFt::NakWrite);
}

// The received file replaces the target whole, or the target stays as it was.
bool P7VORPFileTransfer::commitReceived()
{
    if (!m_buffered) {
        bool ok = ::fsync(m_fd) == 0;
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        if (ok && ::rename(host(m_tempPath).c_str(), host(m_fileName).c_str()) == 0) {
            m_tempPath.clear();
            return true;
        }
        kvLogError(m_log, "Error renaming %s temp file to %s: %s", m_tempPath.c_str(), m_fileName.c_str(),
            std::strerror(errno));
        return false;
    }
    // In memory because the disk cannot hold both: beside the old file if it
    // fits after all, else in its place.
    std::string temp = m_fileName + ".part";
    if (writeFile(temp, m_buffer) && ::rename(host(temp).c_str(), host(m_fileName).c_str()) == 0)
        return true;
    ::unlink(host(temp).c_str());
    if (writeFile(m_fileName, m_buffer))
        return true;
    kvLogError(m_log, "Error writing file %s: %s", m_fileName.c_str(), std::strerror(errno));
    return false;
}

void P7VORPFileTransfer::fileSendRequest(const VorpFileTransferRequest& r)
{
    kvLogDebug(m_log, "File transfer FileTransfer_File_TxReq");
    // The panel stays awake while it sends; every end of the send lets go.
    holdSleep();
    auto block = VorpFileTransferCodec::u16(r.data, 0);
    auto name = VorpFileTransferCodec::text(r.data, 2);
    auto path = name ? m_paths.toUser(*name) : std::nullopt;
    // The name is the send's from here on, refused or not: the refusal of a
    // manifest the panel does not have is no news for the panel's screen.
    if (path)
        m_sendPath = *path;
    int fd = path ? ::open(host(*path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st { };
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (!block || fd < 0) {
        kvLogError(m_log, "File transfer error opening file");
        nak(r, VorpFt::NakOpen);
        releaseSleep();
        return;
    }
    m_fd = fd;
    m_sendBlockSize = std::min<uint32_t>(*block, VorpFt::c_blockSize);
    uint32_t size = uint32_t(std::min<int64_t>(st.st_size, 0xFFFFFFFF));
    kvLogDebug(m_log, "File transfer bytes in file = %lu", static_cast<unsigned long>(size));
    m_lFileTransferTimeout = c_fileTimeout;
    reply(r, VorpFt::File_TxInfo,
        { uint16_t(size >> 16), uint16_t(size), uint16_t(c_fileTimeout >> 16), uint16_t(c_fileTimeout) });
    m_peerSystem = r.srcSystem;
    m_peerDevice = r.srcDevice;
    setActive(r.srcSystem, r.srcDevice);
    m_bytesDone = 0;
    m_lFileTransferFileSize = size;
    m_state = Sending;
    armDeadline();
    CommunicationDispatcher::getInstance()->ftpFileSize(m_sendPath.c_str(), size);
}

void P7VORPFileTransfer::fileSending(const VorpFileTransferRequest& r)
{
    const bool waitingAck = m_state == WaitingAck;
    const bool go = waitingAck ? r.function == VorpFt::ACK : r.function == VorpFt::File_TxRsp;
    if (go) {
        if (!waitingAck) {
            kvLogDebug(m_log, "File transfer FileTransfer_File_TxRsp");
            // The master's wait for each block, kept at least at the default:
            // a zero would end the send at the next check.
            auto requested = VorpFileTransferCodec::u32(r.data, 0).value_or(0);
            if (requested > c_fileTimeout)
                m_lFileTransferTimeout = std::min(requested, c_maxTimeout);
            kvLogDebug(m_log, "Setting m_lFileTransferTimeout=%lu", static_cast<unsigned long>(m_lFileTransferTimeout));
        }
        sendNextBlock(r);
    } else if (r.function == VorpFt::NAK) {
        kvLogInfo(m_log,
            waitingAck ? "File transfer tx wait ack received a NAK aborting"
                       : "File transfer tx transfer aborted by receiver");
        setFileTransferStateIdle();
        releaseSleep();
    } else {
        kvLogInfo(m_log,
            waitingAck ? "File transfer tx wait some other message received (NAKing)"
                       : "File transfer tx some other message received (NAKing)");
        nak(r, VorpFt::NakUnexpectedSend);
    }
}

void P7VORPFileTransfer::sendNextBlock(const VorpFileTransferRequest& r)
{
    uint8_t block[VorpFt::c_blockSize];
    ssize_t n = m_sendBlockSize ? ::read(m_fd, block, m_sendBlockSize) : 0;
    const bool first = m_state == Sending;
    if (n < 0) {
        kvLogError(m_log, "File transfer read error on file: %s", std::strerror(errno));
        setFileTransferStateIdle();
        nak(r, VorpFt::NakRead);
        releaseSleep();
        return;
    }
    if (n == 0) {
        kvLogDebug(m_log, first ? "File transfer tx End of File" : "File transfer end of File");
        GenerateFileTransferEOT(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType);
        setFileTransferStateIdle();
        CommunicationDispatcher::getInstance()->ftpFileEnd(m_sendPath.c_str(), m_lFileTransferFileSize);
        releaseSleep();
        return;
    }
    kvLogDebug(m_log, "File transfer read %d bytes", int(n));
    GenerateFileTransferData(
        r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, std::span<const uint8_t>(block, size_t(n)));
    m_bytesDone += uint32_t(n);
    m_state = WaitingAck;
    armDeadline();
    CommunicationDispatcher::getInstance()->ftpProgress(m_sendPath.c_str(), m_bytesDone, m_lFileTransferFileSize);
}
