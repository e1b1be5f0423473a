// Firmware (file type 2): a container streamed through the parser, whose
// image a subclass installs at the end marker.
#include "vorp/P7VORPFileTransfer.h"

#include "event/CommunicationDispatcher.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvFilePath.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "vorp/VorpFileTransferCodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

std::string host(const std::string& path)
{
    return kvFileHostPath(path.c_str());
}

// Copies source over target with the mode: the old target stays until the new
// one is whole.
bool installCopy(const std::string& source, const std::string& target, mode_t mode)
{
    const std::string dir = target.substr(0, target.rfind('/'));
    if (!dir.empty() && ::mkdir(host(dir).c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    int in = ::open(host(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    KvFileReplacer out(host(target));
    bool ok = out.ok();
    char buffer[32000];
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        ok = n > 0 && out.write(buffer, size_t(n));
    }
    ::close(in);
    return ok && out.commitWithMode(mode);
}

} // namespace

std::string P7VORPFileTransfer::GetFileNameForObject(uint8_t, uint8_t)
{
    return {};
}

uint32_t P7VORPFileTransfer::GetFreeSpaceForObject(uint8_t, uint8_t)
{
    return 0;
}

uint16_t P7VORPFileTransfer::GetFWIDBasedOnParentObjectID(uint8_t, uint8_t)
{
    return 0;
}

bool P7VORPFileTransfer::IsValidFirmwareName(uint8_t, const std::string&)
{
    return true;
}

int P7VORPFileTransfer::QualifyUFFFWid(std::span<const uint16_t> ids)
{
    const uint16_t expected = GetFWIDBasedOnParentObjectID(m_parentId, m_objectId);
    kvLogDebug(m_log, "VORPFileTransfer::QualifyUFFFWid()");
    if (std::find(ids.begin(), ids.end(), expected) != ids.end()) {
        kvLogInfo(m_log, "FWID match Object=%X FWID=%X", m_objectId, expected);
        m_uff.raiseCompletion(VorpUffParser::MagicSeen, VorpUffParser::IdMatched);
        return 0;
    }
    kvLogInfo(m_log, "FWID MISMATCH Object=%X FWID=%X recieved=%X", m_objectId, expected, ids.empty() ? 0 : ids.back());
    return VorpFt::NakFirmwareId;
}

int P7VORPFileTransfer::PostProcessFirmwareTransferDiskFile(uint8_t parent, uint8_t object, const std::string& tempPath)
{
    const std::string target = GetFileNameForObject(parent, object);
    if (target.empty())
        return 0;
    // The image was received where it belongs: removing the temporary file
    // below would remove the image.
    if (target == tempPath) {
        kvLogInfo(m_log, "File already in place, (NewFile = %s)  (DestinationFile = %s) - image not updated.",
            tempPath.c_str(), target.c_str());
        return 1;
    }
    if (!installCopy(tempPath, target, 0700)) {
        kvLogError(m_log, "Error renaming temp file (%s) to %s-image not updated: %s", tempPath.c_str(), target.c_str(),
            std::strerror(errno));
        return 0;
    }
    ::unlink(host(tempPath).c_str());
    kvLogInfo(m_log, "PHAL upgrade complete for [%s] iReturn=%d", target.c_str(), 1);
    return 1;
}

bool P7VORPFileTransfer::UseMemoryBuffering()
{
    return false;
}

bool P7VORPFileTransfer::WriteBufferToFile(const std::string& path, const uint8_t* buffer, uint32_t length)
{
    // A new file beside the old one, renamed over it when whole.
    KvFileReplacer out(host(path));
    if (!out.ok()) {
        kvLogError(m_log, "Unable to open file %s", path.c_str());
        return false;
    }
    bool ok = true;
    for (uint32_t at = 0; ok && at < length; at += c_writePiece) {
        const uint32_t piece = std::min(c_writePiece, length - at);
        ok = out.write(buffer + at, piece);
        CommunicationDispatcher::getInstance()->ftpWriteProgress(at + piece, length);
        // The flash gets room to breathe between pieces.
        m_pause(10);
    }
    return ok && out.commitWithMode(0600);
}

int P7VORPFileTransfer::PostProcessFirmwareTransferInMemory(
    uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length)
{
    const std::string target = GetFileNameForObject(parent, object);
    if (target.empty())
        return 0;
    const std::string dir = target.substr(0, target.rfind('/'));
    if (!dir.empty() && ::mkdir(host(dir).c_str(), 0755) != 0 && errno != EEXIST)
        return 0;
    if (!WriteBufferToFile(target, buffer, length) || ::chmod(host(target).c_str(), 0700) != 0) {
        kvLogError(m_log, "Error writing file %s", target.c_str());
        return 0;
    }
    kvLogInfo(m_log, "PHAL upgrade complete for [%s] iReturn=%d", target.c_str(), 1);
    return 1;
}

bool P7VORPFileTransfer::keepImageBytes(std::span<const uint8_t> bytes)
{
    if (!m_buffered)
        return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // The buffer holds the announced size: the image is never larger.
    if (m_buffer.size() + bytes.size() > m_lFileTransferFileSize)
        return false;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return true;
}

void P7VORPFileTransfer::ProcessFileTransferFirmware(const VorpFileTransferRequest& r)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    kvLogDebug(m_log, "P7VORPFileTransfer::ProcessFileTransferFirmware state:%i", m_state);
    if (m_state == Idle)
        firmwareIdle(r);
    else if (m_state == Receiving && m_receiveType == VorpFt::Firmware)
        firmwareReceiving(r);
}

void P7VORPFileTransfer::firmwareIdle(const VorpFileTransferRequest& r)
{
    if (r.function != VorpFt::File_MemQry && r.function != VorpFt::File_RxReq)
        return;
    const bool query = r.function == VorpFt::File_MemQry;
    const uint8_t object = r.data.size() >= 1 ? r.data[0] : 0;
    const uint8_t parent = r.data.size() >= 2 ? r.data[1] : 0;
    auto size = VorpFileTransferCodec::u32(r.data, 2);
    auto requested = VorpFileTransferCodec::u32(r.data, 6);
    if (r.data.size() < 2 || (!query && !requested) || !IsValidParentObjectID(parent, object)) {
        kvLogInfo(m_log, "unknown object/parent ID %d/%d %s", object, parent, query ? "memqry" : "rxreq");
        nak(r, VorpFt::NakRefused);
        return;
    }
    if (query)
        purgeImageCacheOnce();
    int64_t free = std::max<int64_t>(userFreeSpace(), 0);
    if (query) {
        struct stat st { };
        if (::stat(host(GetFileNameForObject(parent, object)).c_str(), &st) == 0)
            free += st.st_size;
        if (uint32_t own = GetFreeSpaceForObject(parent, object))
            free = own;
        const uint32_t figure = uint32_t(std::min<int64_t>(free, 0xFFFFFFFF));
        kvLogDebug(m_log, "File transfer Free space = %lu", static_cast<unsigned long>(figure));
        reply(
            r, VorpFt::File_MemRsp, { uint16_t(object << 8 | parent), uint16_t(figure >> 16), uint16_t(figure), 0, 0 });
        return;
    }
    kvLogDebug(m_log, "File transfer FileTransfer_File_RxReq");
    m_buffer.clear();
    m_buffered = false;
    if (UseMemoryBuffering() || free < int64_t(*size)) {
        kvLogInfo(m_log,
            "Firmware transfer: attempting to use memory buffering; m_lFileTransferFileSize[%lu], lDiskSpace[%lld]",
            static_cast<unsigned long>(*size), static_cast<long long>(free));
        try {
            if (*size > c_maxMemoryBuffer)
                throw std::bad_alloc();
            m_buffer.reserve(*size);
            m_buffered = true;
        } catch (const std::bad_alloc&) {
            if (free < int64_t(*size)) {
                kvLogWarn(m_log, "File transfer NAK no space");
                nak(r, VorpFt::NakNoSpace);
                return;
            }
        }
    }
    kvLogDebug(m_log, "Have enough room");
    m_lFileTransferTimeout = m_buffered ? c_bufferedFirmwareTimeout : c_firmwareTimeout;
    if (*requested > c_firmwareTimeout)
        m_lFileTransferTimeout = *requested;
    m_lFileTransferTimeout = std::min(m_lFileTransferTimeout, c_maxTimeout);
    kvLogDebug(m_log, "Setting m_lFileTransferTimeout=%lu", static_cast<unsigned long>(m_lFileTransferTimeout));
    if (!m_buffered) {
        auto temp = m_paths.toUser(GetTempFileName());
        m_fd = temp ? ::open(host(*temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
        if (m_fd < 0) {
            kvLogError(m_log, "File transfer error opening file");
            nak(r, VorpFt::NakOpen);
            return;
        }
        m_tempPath = *temp;
    }
    kvLogDebug(m_log, "File transfer OK");
    reply(r, VorpFt::File_RxRsp,
        { uint16_t(object << 8 | parent), uint16_t(VorpFt::c_blockSize), uint16_t(m_lFileTransferTimeout >> 16),
            uint16_t(m_lFileTransferTimeout) });
    m_objectId = object;
    m_parentId = parent;
    m_peerSystem = r.srcSystem;
    m_peerDevice = r.srcDevice;
    setActive(r.srcSystem, r.srcDevice);
    m_receiveType = VorpFt::Firmware;
    m_bytesDone = 0;
    m_lFileTransferFileSize = *size;
    m_state = Receiving;
    m_skipMarker = 0;
    m_uff.reset();
    armDeadline();
    notifyReceiveStart();
}

void P7VORPFileTransfer::firmwareReceiving(const VorpFileTransferRequest& r)
{
    if (r.function == VorpFt::Data) {
        auto length = VorpFileTransferCodec::u16(r.data, 0);
        if (!length || *length + size_t(2) > r.data.size() || *length > VorpFt::c_blockSize
            || uint64_t(m_bytesDone) + *length > m_lFileTransferFileSize) {
            kvLogError(m_log, "File transfer bad firmware block");
            setFileTransferStateIdle();
            nak(r, VorpFt::NakWrite);
            return;
        }
        if (int e = m_uff.write(r.data.subspan(2, *length))) {
            kvLogError(m_log, "File transfer error writing %d", e);
            setFileTransferStateIdle();
            nak(r, uint16_t(e));
            m_skipMarker = 0;
            return;
        }
        m_bytesDone += *length;
        ack(r);
        armDeadline();
        notifyReceiveProgress();
        return;
    }
    if (r.function != VorpFt::EOT) {
        kvLogInfo(m_log, "File transfer rxData some other message received (NAKing)");
        nak(r, VorpFt::NakUnexpectedReceive);
        return;
    }
    firmwareEnd(r);
}

void P7VORPFileTransfer::firmwareEnd(const VorpFileTransferRequest& r)
{
    kvLogDebug(m_log, "FW File transfer EOT");
    bool written = true;
    if (m_fd >= 0) {
        written = ::fsync(m_fd) == 0;
        written = ::close(m_fd) == 0 && written;
        m_fd = -1;
    }
    if (m_uff.completion() != VorpUffParser::ImageStarted || !written) {
        kvLogWarn(m_log, "UFF Completion state is not good.");
        setFileTransferStateIdle();
        nak(r, VorpFt::NakIncomplete);
        return;
    }
    // The completion answers from where the end marker came.
    m_endMarker = r;
    m_endMarker.data = {};
    if (m_skipMarker == c_skipObject) {
        m_skipMarker = 0;
        if (!m_tempPath.empty())
            ::unlink(host(m_tempPath).c_str());
        kvHostSyncFileSystems();
        CompleteFirmwareFileTransfer(1);
        return;
    }
    int result = m_buffered
        ? PostProcessFirmwareTransferInMemory(m_parentId, m_objectId, m_buffer.data(), uint32_t(m_buffer.size()))
        : PostProcessFirmwareTransferDiskFile(m_parentId, m_objectId, m_tempPath);
    if (result == 2) {
        // The subclass finishes the install and calls CompleteFirmwareFileTransfer.
        m_deadline = 0;
        return;
    }
    CompleteFirmwareFileTransfer(result);
}

void P7VORPFileTransfer::CompleteFirmwareFileTransfer(int success)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    kvLogInfo(m_log, "P7VORPFileTransfer::CompleteFirmwareFileTransfer success:%i", success);
    notifyReceiveComplete(success != 0);
    setFileTransferStateIdle();
    VorpFileTransferRequest peer = m_endMarker;
    peer.srcSystem = m_peerSystem;
    peer.srcDevice = m_peerDevice;
    peer.srcPort = 1;
    peer.fileType = VorpFt::Firmware;
    if (success)
        GenerateFileTransferEOTR(peer.srcSystem, peer.srcDevice, peer.srcPort, peer.dstPort, VorpFt::Firmware);
    else
        nak(peer, VorpFt::NakIncomplete);
}
