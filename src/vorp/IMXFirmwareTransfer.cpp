#include "vorp/IMXFirmwareTransfer.h"

#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "phal/PHALInfo.h"
#include "settings/LocalInfo.h"
#include "vorp/VorpFileTransferCodes.h"

#include <cctype>
#include <unistd.h>

namespace {

// Target files by object id; null: not served.
const char* const c_objects[] = {
    "/opt/upgrade/zev",
    "/opt/upgrade/zev",
    "/opt/upgrade/uImage.bin",
    "/opt/upgrade/rootfs.bin",
    "/opt/upgrade/u-boot.bin",
    "/opt/upgrade/optfs-full.tar.gz",
    "/opt/upgrade/optfs-upgrade.tar.gz",
    "/opt/upgrade/sensor.hex",
    "/opt/upgrade/logos.tar.bz2",
    IMXFirmwareTransfer::c_boxPackage,
    "/opt/upgrade/factory_recovery.tar.bz2",
    nullptr,
    "/opt/upgrade/pre_update.sh",
    "/opt/upgrade/post_update.sh",
    "/opt/upgrade/util.tar.bz2",
    "/opt/upgrade/prep.tar.bz2",
    "/opt/upgrade/upgrade_type",
};
constexpr uint8_t c_objectCount = sizeof c_objects / sizeof c_objects[0];

// A name the shell and scp take as a host and nothing else.
bool isHostName(const std::string& host)
{
    if (host.empty() || host.size() > 253 || host[0] == '-')
        return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

} // namespace

IMXFirmwareTransfer::IMXFirmwareTransfer(VorpBaseDevice* device, PHALInfo* info, ServiceRef<SetupInterface> setup,
    bool startThread, ExpansionBoxInterface* box)
    : P7VORPFileTransfer(device, setup, startThread)
    , m_info(info)
    , m_box(box)
{
}

bool IMXFirmwareTransfer::expansionBoxReady() const
{
    return m_box && m_box->running() && LocalInfo::getInstance()->get(&LocalRecord::breakoutBoxEnable) != 0;
}

bool IMXFirmwareTransfer::IsValidParentObjectID(uint8_t parent, uint8_t object)
{
    kvLogDebug(m_log, "FirmwareFileTransfer::IsValidParentObjectID parentID[%d] objectID[%d]", parent, object);
    const bool valid
        = parent == 0 && object < c_objectCount && c_objects[object] && (object != c_boxObject || expansionBoxReady());
    kvLogDebug(m_log, "FirmwareFileTransfer::IsValidParentObjectID parentID[%d] objectID[%d]: returning %d", parent,
        object, valid);
    return valid;
}

std::string IMXFirmwareTransfer::GetFileNameForObject(uint8_t parent, uint8_t object)
{
    if (!IsValidParentObjectID(parent, object))
        return {};
    return c_objects[object];
}

uint16_t IMXFirmwareTransfer::GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object)
{
    kvLogDebug(m_log, "IMXFirmwareTransfer::GetFWIDBasedOnParentObjectID parentID[%d] objectID[%d]", parent, object);
    if (!IsValidParentObjectID(parent, object))
        return 0;
    // Objects 0 and 1 are both the program, component 0.
    const int component = object == 1 ? 0 : object;
    const uint16_t id = m_info ? uint16_t(m_info->getFirmwareIdOf(m_info->getBoardType(), component)) : 0;
    if (object == c_kernelObject)
        kvLogDebug(m_log, "IMXFirmwareTransfer::getKernelFWID FWID for KERNEL is [0x%x]", id);
    else if (object == c_rootFsObject)
        kvLogDebug(m_log, "IMXFirmwareTransfer::getRootFsFWID FWID for ROOTFS is [0x%x]", id);
    return id;
}

int IMXFirmwareTransfer::QualifyUFFFWid(std::span<const uint16_t> ids)
{
    kvLogDebug(m_log, "IMXFirmwareTransfer::QualifyUFFFWid()");
    const uint8_t object = runningObject();
    const uint16_t expected = GetFWIDBasedOnParentObjectID(runningParent(), object);
    bool match = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        kvLogDebug(m_log, "wRecievedFWID[%d] = %x, desired %x", int(i), ids[i], expected);
        match = match || ids[i] == expected;
    }
    acceptFirmwareId();
    if (match) {
        kvLogInfo(m_log, "FWID match Object=%X FWID=%X", object, expected);
        return 0;
    }
    kvLogInfo(m_log, "FWID mismatch Object=%X FWID=%X", object, expected);
    skipFirmwareImage();
    return VorpFt::NakFirmwareId;
}

int IMXFirmwareTransfer::PostProcessFirmwareTransferDiskFile(
    uint8_t parent, uint8_t object, const std::string& tempPath)
{
    kvLogInfo(m_log,
        "IMXFirmwareTransfer PostProcessFirmwareTransferDiskFile-> bObjectID[%d], bParentID[%d], pFile[%s]", object,
        parent, tempPath.c_str());
    if (!IsValidParentObjectID(parent, object)) {
        kvLogError(
            m_log, "IMXFirmwareTransfer PostProcessFirmwareTransferDiskFile-> Unsupported bObjectID: 0x%x", object);
        return 0;
    }
    kvLogInfo(m_log, "IMXFirmwareTransfer PostProcessFirmwareTransferDiskFile-> pNewName[%s]",
        GetFileNameForObject(parent, object).c_str());
    return afterInstall(object, P7VORPFileTransfer::PostProcessFirmwareTransferDiskFile(parent, object, tempPath));
}

int IMXFirmwareTransfer::PostProcessFirmwareTransferInMemory(
    uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length)
{
    if (!IsValidParentObjectID(parent, object))
        return 0;
    // The image is written to its target like a disk file: the upgrade steps,
    // and the copy to the box, work on files.
    return afterInstall(
        object, P7VORPFileTransfer::PostProcessFirmwareTransferInMemory(parent, object, buffer, length));
}

int IMXFirmwareTransfer::afterInstall(uint8_t object, int result)
{
    if (result != 1)
        return result;
    if (object == c_boxObject)
        return copyExpansionBoxFirmware() ? 1 : 0;
    if (object == c_sensorObject && m_sensorLoader)
        return loadSensorFirmware() ? 1 : 0;
    return result;
}

bool IMXFirmwareTransfer::loadSensorFirmware()
{
    const std::string path = kvSysPath(c_objects[c_sensorObject]);
    kvLogInfo(m_log, "IMXFirmwareTransfer::loadSensorFirmware downloading [%s] to the sensor microcontroller",
        c_objects[c_sensorObject]);
    switch (m_sensorLoader(path)) {
    case SensorLoad::Taken:
        kvLogInfo(m_log, "IMXFirmwareTransfer::loadSensorFirmware the sensor microcontroller took its firmware");
        return true;
    case SensorLoad::NoMicrocontroller:
        kvLogError(m_log,
            "IMXFirmwareTransfer::loadSensorFirmware [%s] refused: this board has no sensor microcontroller to take it",
            c_objects[c_sensorObject]);
        return false;
    case SensorLoad::Refused:
        break;
    }
    kvLogError(m_log, "IMXFirmwareTransfer::loadSensorFirmware the sensor microcontroller did not take [%s]",
        c_objects[c_sensorObject]);
    return false;
}

std::string IMXFirmwareTransfer::boxHost() const
{
    if (!m_box)
        return {};
    std::string host = m_box->baseUrl();
    const size_t scheme = host.find("://");
    if (scheme != std::string::npos)
        host.erase(0, scheme + 3);
    return host.substr(0, host.find_first_of(":/"));
}

std::string IMXFirmwareTransfer::boxCopyCommand(const std::string& host)
{
    if (!isHostName(host))
        return {};
    return "scp -i " + kvShellQuote(kvSysPath(c_boxIdentity)) + " " + kvShellQuote(kvSysPath(c_boxPackage)) + " "
        + kvShellQuote("root@" + host + ":" + c_boxTarget);
}

bool IMXFirmwareTransfer::copyExpansionBoxFirmware()
{
    const std::string host = boxHost();
    const std::string command = boxCopyCommand(host);
    bool copied = false;
    if (command.empty()) {
        kvLogError(m_log, "AVB copy refused: no usable host name of the box [%s].", host.c_str());
    } else {
        kvLogInfo(m_log, "AVB cmd to copy firmware: %s", command.c_str());
        const int code = KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), true, c_boxCopySeconds);
        copied = code == 0;
        if (copied) {
            kvLogInfo(m_log, "AVB copy successful! Sending reboot command..");
            m_box->reboot();
        } else {
            kvLogError(m_log, "AVB copy failed failed code=%d.", code);
        }
    }
    // The box keeps its own copy; the panel's would only fill the disk.
    ::unlink(kvSysPath(c_boxPackage).c_str());
    return copied;
}
