// Firmware (file type 2): a container streamed through the parser, whose
// image a subclass installs at the end marker.
#include "vorp/P7VORPFileTransfer.h"

#include "kv/kvFilePath.h"
#include "kv/kvLog.h"
#include "vorp/VorpFileTransferCodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string host(const std::string& path)
{
    return kvFileHostPath(path.c_str());
}

constexpr uint32_t c_firmwareTimeout = 60000;

// Copies source to a new file beside target, flushed, with the mode, then
// renames it over target: the old target stays until the new one is whole.
bool installCopy(const std::string& source, const std::string& target, mode_t mode)
{
    const std::string next = target + ".new";
    const std::string dir = target.substr(0, target.rfind('/'));
    if (!dir.empty() && ::mkdir(host(dir).c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    int in = ::open(host(source).c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(host(next).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    char buffer[32000];
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        ok = n > 0 && ::write(out, buffer, size_t(n)) == n;
    }
    ok = ok && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(host(next).c_str(), host(target).c_str()) == 0;
    if (!ok)
        ::unlink(host(next).c_str());
    return ok;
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
    if (!installCopy(tempPath, target, 0700)) {
        kvLogError(m_log, "Error renaming temp file (%s) to %s-image not updated: %s", tempPath.c_str(), target.c_str(),
            std::strerror(errno));
        return 0;
    }
    ::unlink(host(tempPath).c_str());
    kvLogInfo(m_log, "PHAL upgrade complete for [%s] iReturn=%d", target.c_str(), 1);
    return 1;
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
    // The container goes to the user storage first: it must fit there.
    if (free < int64_t(*size)) {
        kvLogWarn(m_log, "File transfer NAK no space");
        nak(r, VorpFt::NakNoSpace);
        return;
    }
    m_lFileTransferTimeout = std::min(std::max(*requested, c_firmwareTimeout), c_maxTimeout);
    auto temp = m_paths.toUser(GetTempFileName());
    m_fd = temp ? ::open(host(*temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (m_fd < 0) {
        kvLogError(m_log, "File transfer error opening file");
        nak(r, VorpFt::NakOpen);
        return;
    }
    m_tempPath = *temp;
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
    m_uff.reset();
    armDeadline();
}

void P7VORPFileTransfer::firmwareReceiving(const VorpFileTransferRequest& r)
{
    if (r.function == VorpFt::Data) {
        auto length = VorpFileTransferCodec::u16(r.data, 0);
        if (!length || *length + size_t(2) > r.data.size() || *length > VorpFt::c_blockSize
            || uint64_t(m_bytesDone) + *length > m_lFileTransferFileSize) {
            kvLogError(m_log, "File transfer bad firmware block");
            nak(r, VorpFt::NakWrite);
            setFileTransferStateIdle();
            return;
        }
        if (int e = m_uff.write(r.data.subspan(2, *length))) {
            kvLogError(m_log, "File transfer error writing %d", e);
            nak(r, uint16_t(e));
            setFileTransferStateIdle();
            return;
        }
        m_bytesDone += *length;
        ack(r);
        armDeadline();
        return;
    }
    if (r.function != VorpFt::EOT) {
        kvLogInfo(m_log, "File transfer rxData some other message received (NAKing)");
        nak(r, VorpFt::NakUnexpectedReceive);
        return;
    }
    kvLogDebug(m_log, "FW File transfer EOT");
    bool ok = ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (m_uff.completion() != VorpUffParser::ImageStarted) {
        kvLogWarn(m_log, "UFF Completion state is not good.");
        ok = false;
    } else
        ok = ok && PostProcessFirmwareTransferDiskFile(m_parentId, m_objectId, m_tempPath) == 1;
    kvLogInfo(m_log, "P7VORPFileTransfer::CompleteFirmwareFileTransfer success:%i", ok ? 1 : 0);
    setFileTransferStateIdle();
    VorpFileTransferRequest peer = r;
    peer.srcPort = 1;
    if (ok)
        GenerateFileTransferEOTR(peer.srcSystem, peer.srcDevice, peer.srcPort, peer.dstPort, VorpFt::Firmware);
    else
        nak(peer, VorpFt::NakIncomplete);
}
