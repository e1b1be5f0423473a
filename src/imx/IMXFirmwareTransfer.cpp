#include "imx/IMXFirmwareTransfer.h"

#include "kv/kvLog.h"
#include "phal/PHALInfo.h"

namespace {

// Target files by object id; null: not served. The expansion box's package
// (9) is refused: handing it on to the box is not part of this installer.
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
    nullptr,
    "/opt/upgrade/factory_recovery.tar.bz2",
    nullptr,
    "/opt/upgrade/pre_update.sh",
    "/opt/upgrade/post_update.sh",
    "/opt/upgrade/util.tar.bz2",
    "/opt/upgrade/prep.tar.bz2",
    "/opt/upgrade/upgrade_type",
};
constexpr uint8_t c_objectCount = sizeof c_objects / sizeof c_objects[0];

} // namespace

IMXFirmwareTransfer::IMXFirmwareTransfer(VorpBaseDevice* device, PHALInfo* info, bool startThread)
    : P7VORPFileTransfer(device, startThread)
    , m_info(info)
{
}

bool IMXFirmwareTransfer::IsValidParentObjectID(uint8_t parent, uint8_t object)
{
    const bool valid = parent == 0 && object < c_objectCount && c_objects[object];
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
    if (!m_info || !IsValidParentObjectID(parent, object))
        return 0;
    // Objects 0 and 1 are both the program, component 0.
    const int component = object == 1 ? 0 : object;
    return uint16_t(m_info->getFirmwareIdOf(m_info->getBoardType(), component));
}
