// The firmware installer of panels that keep their images in flash and disk
// partitions: each firmware object is moved over its file under "/opt/qel/"
// and then, by object, written into its partition, unpacked into "/opt" or
// named in the boot settings. Commands go through the system-call proxy,
// which under a system root records them instead of running them.
//
// Abstract: a platform names the object id of the opt file system and the
// firmware id it expects for each object. No platform of this program uses
// it; the i.MX panel installs files into "/opt/upgrade" (IMXFirmwareTransfer).
#pragma once

#include "vorp/P7VORPFileTransfer.h"

class NvData;

class FirmwareFileTransfer : public P7VORPFileTransfer {
public:
    enum Object : uint8_t {
        Program = 0,
        ProgramAgain = 1,
        Kernel = 2,
        RootFs = 3,
        BootRom = 4,
        BatteryBase = 7,
        FpgaRom = 8,
        InitRd = 9,
    };
    static constexpr const char* c_errorFile = "/opt/qel/error";
    static constexpr long c_commandSeconds = 30;

    FirmwareFileTransfer(VorpBaseDevice* device, ServiceRef<SetupInterface> setup, bool startThread = true);
    ~FirmwareFileTransfer() override;

    std::string GetUserRoot() override;
    bool IsValidParentObjectID(uint8_t parent, uint8_t object) override;
    std::string GetFileNameForObject(uint8_t parent, uint8_t object) override;
    uint32_t GetFreeSpaceForObject(uint8_t parent, uint8_t object) override;
    uint16_t GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object) override;
    int PostProcessFirmwareTransferDiskFile(uint8_t parent, uint8_t object, const std::string& tempPath) override;
    int PostProcessFirmwareTransferInMemory(
        uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length) override;

    // The platform's part.
    virtual uint8_t getOptFsObjectId() = 0;
    virtual uint16_t getFirmwareId(uint8_t object) = 0;
    // The non-volatile store that keeps the boot settings; null for none.
    virtual NvData* bootSettings() { return nullptr; }
    // The battery base's firmware upgrade: false when there is no base.
    virtual bool hasBatteryBase() { return false; }
    virtual int upgradeBatteryBase(const std::string& /*file*/) { return -1; }

protected:
    // A shell line through the system-call proxy; its result.
    virtual int run(const std::string& command);

private:
    bool moveOverTarget(const std::string& tempPath, const std::string& target, const char* what);
    int installObject(uint8_t object, const std::string& file);
    int flash(const std::string& file, const char* partition);
};
