#include "vorp/VorpFileTransfer.h"

#include "base/Logger.h"
#include "kv/kvLog.h"
#include "vorp/VorpBaseDevice.h"
#include "vorp/VorpFileTransferCodes.h"
#include "vorp/VorpFileTransferListener.h"

VorpFileTransfer::VorpFileTransfer(VorpBaseDevice* device, VorpFileTransferListener* listener)
    : m_listener(listener)
    , m_device(device)
    , m_log(Logger::Instance()->categoryLogger(LogCat::VorpFileTransfer))
{
}

VorpFileTransfer::~VorpFileTransfer() = default;

void VorpFileTransfer::ProcessFileTransferMessage(uint8_t* message, int length)
{
    if (!message || length <= 0) {
        kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferMessage empty message");
        return;
    }
    auto request = VorpFileTransferCodec::parse({ message, size_t(length) });
    if (!request) {
        kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferMessage message too short (%d bytes)", length);
        return;
    }
    const VorpFileTransferRequest& r = *request;
    kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage file type = %d, file function = %d", r.fileType,
        r.function);
    if (!IsReadyForTransfer()) {
        kvLogWarn(m_log, "VorpFileTransfer::ProcessFileTransferMessage device is not ready to recieve a transfer");
        GenerateFileTransferNAK(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, VorpFt::NakNotReady);
        return;
    }
    if (!IsValidFileType(r.fileType)) {
        kvLogError(m_log, "File transfer invalid file type");
        GenerateFileTransferNAK(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, VorpFt::NakRefused);
        return;
    }
    if (m_active && (r.srcSystem != m_activeSystem || r.srcDevice != m_activeDevice)) {
        kvLogError(m_log, "Cannot start file transfer while another transfer is active");
        GenerateFileTransferNAK(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, r.fileType, VorpFt::NakRefused);
        return;
    }
    switch (r.fileType) {
    case VorpFt::DiskFile:
        kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage DiskFile Transfer");
        ProcessFileTransferFile(r);
        break;
    case VorpFt::Firmware:
        kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage Firmware Transfer");
        ProcessFileTransferFirmware(r);
        break;
    case VorpFt::Directory:
        kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage Directory Transfer");
        ProcessFileTransferDirectory(r);
        break;
    case VorpFt::IR:
        kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage IR Transfer");
        ProcessFileTransferIR(r);
        break;
    default:
        break;
    }
    kvLogDebug(m_log, "VorpFileTransfer::ProcessFileTransferMessage end");
}

void VorpFileTransfer::ProcessFileTransferFile(const VorpFileTransferRequest&)
{
    kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferFile not implemented");
}

void VorpFileTransfer::ProcessFileTransferFirmware(const VorpFileTransferRequest&)
{
    kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferFirmware not implemented");
}

void VorpFileTransfer::ProcessFileTransferDirectory(const VorpFileTransferRequest&)
{
    kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferDirectory not implemented");
}

void VorpFileTransfer::ProcessFileTransferIR(const VorpFileTransferRequest&)
{
    kvLogError(m_log, "VorpFileTransfer::ProcessFileTransferIR not implemented");
}

bool VorpFileTransfer::IsValidFileType(uint16_t)
{
    return true;
}

bool VorpFileTransfer::IsReadyForTransfer()
{
    return true;
}

void VorpFileTransfer::setActive(uint16_t system, uint16_t device)
{
    m_activeSystem = system;
    m_activeDevice = device;
    m_active = 1;
}

void VorpFileTransfer::clearActive()
{
    m_active = 0;
}

void VorpFileTransfer::send(const char* builder, uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t srcPort, const std::vector<uint8_t>& data)
{
    kvLogDebug(m_log, "VorpFileTransfer::%s Dest=%04x:%04x:%04x SrcPort=%04x", builder, dstSystem, dstDevice, dstPort,
        srcPort);
    if (!m_device) {
        kvLogWarn(m_log, "VorpFileTransfer::%s no Device", builder);
        return;
    }
    m_device->GenerateFileTransferMsg(0, dstSystem, dstDevice, dstPort, 0, srcPort, data.data(), int(data.size()));
}

void VorpFileTransfer::GenerateFileTransferGenericMsg(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t srcPort, uint16_t fileType, uint16_t function, std::span<const uint16_t> params)
{
    send("GenerateFileTransferGenericMsg", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::generic(fileType, function, params));
}

void VorpFileTransfer::GenerateFileTransferACK(
    uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType)
{
    send("GenerateFileTransferACK", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::bare(fileType, VorpFt::ACK));
}

void VorpFileTransfer::GenerateFileTransferEOT(
    uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType)
{
    send("GenerateFileTransferEOT", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::bare(fileType, VorpFt::EOT));
}

void VorpFileTransfer::GenerateFileTransferEOTR(
    uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType)
{
    send("GenerateFileTransferEOTR", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::bare(fileType, VorpFt::EOTR));
}

void VorpFileTransfer::GenerateFileTransferNAK(
    uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType, uint16_t errorCode)
{
    if (m_listener)
        m_listener->FTPError(fileType, errorCode);
    send("GenerateFileTransferNAK", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::nak(fileType, errorCode));
}

void VorpFileTransfer::GenerateFileTransferData(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t srcPort, uint16_t fileType, std::span<const uint8_t> block)
{
    send("GenerateFileTransferData", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::data(fileType, block));
}

void VorpFileTransfer::GenerateFileTransferDirectoryDirHeader(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t srcPort, uint32_t zero, uint32_t blockSize, uint32_t totalBlocks, uint32_t availableBlocks,
    const std::string& path)
{
    send("GenerateFileTransferDirectoryDirHeader", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::dirHeader(zero, blockSize, totalBlocks, availableBlocks, path));
}

void VorpFileTransfer::GenerateFileTransferDirectoryDirEntry(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t srcPort, const VorpFileTransferCodec::Entry& entry)
{
    send("GenerateFileTransferDirectoryDirEntry", dstSystem, dstDevice, dstPort, srcPort,
        VorpFileTransferCodec::dirEntry(entry));
}
