// The i.MX panel's firmware installer: every firmware object the master
// loads is stored as a file under "/opt/upgrade" (under the system root),
// where the platform's upgrade steps pick it up. Nothing is run here.
//
// The expected firmware id of an object is the board's id for the object's
// component, from the platform information.
#pragma once

#include "vorp/P7VORPFileTransfer.h"

class PHALInfo;

class IMXFirmwareTransfer : public P7VORPFileTransfer {
public:
    IMXFirmwareTransfer(VorpBaseDevice* device, PHALInfo* info, bool startThread = true);

    bool IsValidParentObjectID(uint8_t parent, uint8_t object) override;
    std::string GetFileNameForObject(uint8_t parent, uint8_t object) override;
    uint16_t GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object) override;

private:
    PHALInfo* m_info;
};
