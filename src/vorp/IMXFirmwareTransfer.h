// The i.MX panel's firmware installer: every firmware object the master
// loads is stored as a file under "/opt/upgrade" (under the system root),
// where the platform's upgrade steps pick it up. Nothing is run here, except
// for the video expansion box's package (object 9): it is accepted only while
// the box is enabled and its card manager runs, copied on to the box with scp
// (through the system-call helper) and the box told to reboot; the package is
// removed either way, and a failed copy fails the transfer. The sensor
// board's firmware (object 7) is handed on to the sensor microcontroller
// through the loader the program sets; a download the microcontroller does
// not take, and a board without the microcontroller, fail the transfer (the
// file stays).
//
// The expected firmware id of an object is the board's id for the object's
// component, from the platform information.
#pragma once

#include "vorp/ExpansionBoxInterface.h"
#include "vorp/P7VORPFileTransfer.h"

#include <functional>
#include <string>

class PHALInfo;

class IMXFirmwareTransfer : public P7VORPFileTransfer {
public:
    static constexpr uint8_t c_boxObject = 9;
    static constexpr const char* c_boxPackage = "/opt/upgrade/plz-avb.tar.gz";
    static constexpr const char* c_boxIdentity = "/.ssh/plzavd_rsa_host_key";
    static constexpr const char* c_boxTarget = "/mnt/qel/upgrade/.upgrade.d/plz-avb.tar.gz";
    static constexpr long c_boxCopySeconds = 60;
    static constexpr uint8_t c_sensorObject = 7;
    static constexpr uint8_t c_kernelObject = 2;
    static constexpr uint8_t c_rootFsObject = 3;

    // What became of the sensor board's firmware.
    enum class SensorLoad { Taken, Refused, NoMicrocontroller };
    // Downloads the sensor board's firmware file (a host path) into the
    // microcontroller.
    using SensorLoader = std::function<SensorLoad(const std::string& path)>;

    // box: the expansion box (not owned); null refuses the box's package.
    IMXFirmwareTransfer(VorpBaseDevice* device, PHALInfo* info, ServiceRef<SetupInterface> setup,
        bool startThread = true, ExpansionBoxInterface* box = nullptr);

    bool IsValidParentObjectID(uint8_t parent, uint8_t object) override;
    std::string GetFileNameForObject(uint8_t parent, uint8_t object) override;
    uint16_t GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object) override;
    // Every id of the container against the running object's, each logged.
    int QualifyUFFFWid(std::span<const uint16_t> ids) override;
    int PostProcessFirmwareTransferDiskFile(uint8_t parent, uint8_t object, const std::string& tempPath) override;
    int PostProcessFirmwareTransferInMemory(
        uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length) override;

    // Set once at start-up, before the first transfer; none keeps the
    // sensor board's firmware as a file only.
    void setSensorLoader(SensorLoader loader) { m_sensorLoader = std::move(loader); }

    // Hands the installed package on to the box; true when the copy worked.
    bool copyExpansionBoxFirmware();
    // The scp line for the box at host; empty when host is not a host name.
    static std::string boxCopyCommand(const std::string& host);

private:
    // What follows the installation of an object's file: the box's copy,
    // the microcontroller's download.
    int afterInstall(uint8_t object, int result);
    bool loadSensorFirmware();
    bool expansionBoxReady() const;
    // The host name of the box's base URL; empty without a card.
    std::string boxHost() const;

    PHALInfo* m_info;
    ExpansionBoxInterface* m_box;
    SensorLoader m_sensorLoader;
};
