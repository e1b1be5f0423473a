#include "vorp/P7VORPFileTransfer.h"

#include "base/Logger.h"
#include "kv/kvFilePath.h"
#include "kv/kvFs.h"
#include "kv/kvLog.h"
#include "kv/kvTimeScale.h"
#include "vorp/VorpFileTransferCodes.h"

#include <unistd.h>

#include <chrono>

namespace {
constexpr auto c_timeoutTick = std::chrono::milliseconds(2000);
}

P7VORPFileTransfer::P7VORPFileTransfer(VorpBaseDevice* device, ServiceRef<SetupInterface> setup, bool startThread)
    : VorpFileTransfer(device, this)
    , m_setup(setup)
    , m_paths("/opt/qel/user/")
    , m_pause([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
    , m_uff([this](std::span<const uint8_t> bytes) { return keepImageBytes(bytes); },
          [this](std::span<const uint16_t> ids) { return QualifyUFFFWid(ids); },
          [this](const std::string& name) { return IsValidFirmwareName(m_objectId, name); })
{
    if (startThread)
        m_timeoutThread = NamedThread("FileTransferTimeout", LogCat::VorpFileTransfer, [this] { runTimeout(); });
}

P7VORPFileTransfer::~P7VORPFileTransfer()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopCv.notify_all();
    m_timeoutThread.join();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_state == Receiving && !m_tempPath.empty())
        ::unlink(kvFileHostPath(m_tempPath.c_str()).c_str());
}

std::string P7VORPFileTransfer::GetUserRoot()
{
    return m_paths.root();
}

std::string P7VORPFileTransfer::GetTempFileName()
{
    return "/Tempfile.dat";
}

bool P7VORPFileTransfer::IsValidParentObjectID(uint8_t, uint8_t)
{
    return false;
}

int64_t P7VORPFileTransfer::userFreeSpace()
{
    return kvUserFreeSpaceGet();
}

bool P7VORPFileTransfer::IsValidFileType(uint16_t fileType)
{
    return fileType == VorpFt::Directory || fileType == VorpFt::Firmware || fileType == VorpFt::DiskFile;
}

void P7VORPFileTransfer::ProcessFileTransferIR(const VorpFileTransferRequest&) { }

int P7VORPFileTransfer::getState()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_state;
}

void P7VORPFileTransfer::nak(const VorpFileTransferRequest& r, uint16_t code)
{
    GenerateFileTransferNAK(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, code);
}

void P7VORPFileTransfer::ack(const VorpFileTransferRequest& r)
{
    GenerateFileTransferACK(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType);
}

void P7VORPFileTransfer::reply(
    const VorpFileTransferRequest& r, uint16_t function, std::initializer_list<uint16_t> params)
{
    GenerateFileTransferGenericMsg(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, function,
        std::span<const uint16_t>(params.begin(), params.size()));
}

void P7VORPFileTransfer::armDeadline()
{
    // The wire keeps the nominal figure; only the wait itself is scaled, as
    // the program's other long time-outs are.
    m_deadline = VorpTimer::getCurrentTime() + uint64_t(kvScaledMs(long(m_lFileTransferTimeout)));
}

void P7VORPFileTransfer::setFileTransferStateIdle()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_state == Receiving && !m_tempPath.empty())
        ::unlink(kvFileHostPath(m_tempPath.c_str()).c_str());
    m_tempPath.clear();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_buffered = false;
    m_state = Idle;
    m_deadline = 0;
    clearActive();
}

void P7VORPFileTransfer::runTimeout()
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    while (!m_stopCv.wait_for(lock, c_timeoutTick, [this] { return m_stop; })) {
        lock.unlock();
        checkTimeout();
        lock.lock();
    }
}

void P7VORPFileTransfer::checkTimeout()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_deadline != 0 && VorpTimer::getCurrentTime() >= m_deadline)
        handleTimeout();
}

void P7VORPFileTransfer::handleTimeout()
{
    kvLogInfo(m_log, "File transfer timed out");
    const bool active = m_state != Idle;
    VorpFileTransferRequest peer;
    peer.srcSystem = m_peerSystem;
    peer.srcDevice = m_peerDevice;
    peer.srcPort = 1;
    peer.dstPort = 1;
    peer.fileType = VorpFt::DiskFile;
    // The partial file goes before the master hears of the failure: a
    // master acting on the NAK finds the panel clean.
    setFileTransferStateIdle();
    if (active)
        nak(peer, VorpFt::NakTimeout);
    releaseSleep();
}

#define P7_NOT_IMPLEMENTED(name)                                                                                       \
    void P7VORPFileTransfer::name()                                                                                    \
    {                                                                                                                  \
        kvLogDebug(m_log, "P7VORPFileTransfer::" #name " -- NOT IMPLEMENTED");                                         \
    }
P7_NOT_IMPLEMENTED(onDNSAddressChange)
P7_NOT_IMPLEMENTED(onIPAddressChange)
P7_NOT_IMPLEMENTED(FTPBatchStart)
P7_NOT_IMPLEMENTED(FTPBatchEnd)
P7_NOT_IMPLEMENTED(FTPReceiveStart)
P7_NOT_IMPLEMENTED(FTPReceiveUpdate)
P7_NOT_IMPLEMENTED(FTPReceiveComplete)
P7_NOT_IMPLEMENTED(FTPSendStart)
P7_NOT_IMPLEMENTED(FTPSendUpdate)
P7_NOT_IMPLEMENTED(FTPSendComplete)
#undef P7_NOT_IMPLEMENTED
