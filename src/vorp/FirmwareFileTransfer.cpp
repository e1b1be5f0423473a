#include "vorp/FirmwareFileTransfer.h"

#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvFilePath.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"
#include "phal/NvData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::string host(const std::string& path)
{
    return kvFileHostPath(path.c_str());
}

struct ObjectFile {
    uint8_t object;
    const char* file;
    const char* what; // the name in the log lines
};

constexpr ObjectFile c_files[] = {
    { FirmwareFileTransfer::Program, "/opt/qel/zev", "PHAL" },
    { FirmwareFileTransfer::ProgramAgain, "/opt/qel/zev", "PHAL" },
    { FirmwareFileTransfer::Kernel, "/opt/qel/zImage.bin", "KERNEL" },
    { FirmwareFileTransfer::RootFs, "/opt/qel/rootfs.bin", "ROOTFS" },
    { FirmwareFileTransfer::BootRom, "/opt/qel/bootrom.bin", "BootROM" },
    { FirmwareFileTransfer::BatteryBase, "/opt/qel/batt.bin", "BATTERY BASE" },
    { FirmwareFileTransfer::FpgaRom, "/opt/qel/fpgarom.bin", "FPGAROM" },
    { FirmwareFileTransfer::InitRd, "/opt/qel/initrd.bin", "INITRD" },
};
constexpr const char* c_optFsFile = "/opt/qel/optfs.bin";
constexpr const char* c_optFsArchive = "/opt/optfs-upgrade.cpio";

} // namespace

FirmwareFileTransfer::FirmwareFileTransfer(VorpBaseDevice* device, ServiceRef<SetupInterface> setup, bool startThread)
    : P7VORPFileTransfer(device, setup, startThread)
{
}

FirmwareFileTransfer::~FirmwareFileTransfer() = default;

std::string FirmwareFileTransfer::GetUserRoot()
{
    return "/opt/qel/user/";
}

bool FirmwareFileTransfer::IsValidParentObjectID(uint8_t parent, uint8_t object)
{
    return parent == 0 && GetFileNameForObject(parent, object) != c_errorFile;
}

std::string FirmwareFileTransfer::GetFileNameForObject(uint8_t parent, uint8_t object)
{
    if (parent != 0)
        return c_errorFile;
    if (object == getOptFsObjectId())
        return c_optFsFile;
    for (const ObjectFile& entry : c_files)
        if (entry.object == object)
            return entry.file;
    return c_errorFile;
}

uint32_t FirmwareFileTransfer::GetFreeSpaceForObject(uint8_t, uint8_t object)
{
    switch (object) {
    case BootRom:
        return 524288;
    case FpgaRom:
        return 1048576;
    case InitRd:
        return 2097152;
    default:
        return 0;
    }
}

uint16_t FirmwareFileTransfer::GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object)
{
    return parent == 0 ? getFirmwareId(object) : 0;
}

int FirmwareFileTransfer::run(const std::string& command)
{
    return KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), true, c_commandSeconds);
}

bool FirmwareFileTransfer::moveOverTarget(const std::string& tempPath, const std::string& target, const char* what)
{
    ::unlink(host(target).c_str());
    kvHostSyncFileSystems();
    if (::rename(host(tempPath).c_str(), host(target).c_str()) != 0) {
        kvLogError(m_log, "Error renaming temp file to %s-%s not updated.", target.c_str(), what);
        return false;
    }
    return true;
}

int FirmwareFileTransfer::flash(const std::string& file, const char* partition)
{
    int result = run(std::string("/usr/sbin/eraseall ") + partition);
    if (result == 0)
        result = run("cat " + kvShellQuote(file) + " > " + partition);
    ::unlink(host(file).c_str());
    return result;
}

int FirmwareFileTransfer::installObject(uint8_t object, const std::string& file)
{
    int result = 0;
    if (object == getOptFsObjectId()) {
        result = run("cd /opt && unzip -o " + kvShellQuote(file));
        if (result == 0)
            result = run(
                std::string("cd /opt && cpio -i -u --no-absolute-filenames --make-directories < ") + c_optFsArchive);
        ::unlink(host(file).c_str());
        ::unlink(host(c_optFsArchive).c_str());
        kvLogInfo(m_log, "OPTFS upgrade complete: %d", result);
        return result == 0 ? 1 : 0;
    }
    switch (object) {
    case BootRom:
        result = flash(file, "/dev/mtd0");
        kvLogInfo(m_log, "BOOTROM upgrade complete %d", result);
        break;
    case FpgaRom:
        result = flash(file, "/dev/mtd1");
        kvLogInfo(m_log, "FPGAROM upgrade complete %d", result);
        break;
    case Kernel:
        result = run("cat " + kvShellQuote(file) + " >/dev/hda1");
        ::unlink(host(file).c_str());
        kvLogInfo(m_log, "KERNEL upgrade complete %d", result);
        break;
    case InitRd:
        result = run("cat " + kvShellQuote(file) + " >/dev/hda2");
        ::unlink(host(file).c_str());
        kvLogInfo(m_log, "INITRD upgrade complete %d", result);
        break;
    case RootFs: {
        NvData* nv = bootSettings();
        if (!nv || nv->setNv("bootroot", "root=/dev/ram") < 0) {
            kvLogError(m_log, "Could not update bootroot setting in NvRAM: (%s)", file.c_str());
            ::unlink(host(file).c_str());
            result = -1;
        }
        kvLogInfo(m_log, "ROOTFS upgrade complete %d", result);
        break;
    }
    case BatteryBase:
        if (hasBatteryBase()) {
            result = upgradeBatteryBase(file);
            if (result == 0)
                kvLogInfo(m_log, "Successfully upgraded Battery Base");
            else
                kvLogError(m_log, "Error upgrading Battery Base: %d", result);
        } else {
            ::unlink(host(file).c_str());
        }
        kvLogInfo(m_log, "BATTERY BASE upgrade complete: %d", result);
        break;
    default:
        return 0;
    }
    return result == 0 ? 1 : 0;
}

int FirmwareFileTransfer::PostProcessFirmwareTransferDiskFile(
    uint8_t parent, uint8_t object, const std::string& tempPath)
{
    const std::string target = GetFileNameForObject(parent, object);
    if (parent != 0 || target == c_errorFile)
        return 0;
    if (object == Program || object == ProgramAgain) {
        int result = P7VORPFileTransfer::PostProcessFirmwareTransferDiskFile(parent, object, tempPath);
        if (result == 1)
            ::chmod(host(target).c_str(), 0700);
        kvLogInfo(m_log, "PHAL upgrade complete %d", result);
        return result;
    }
    const char* what = "image";
    for (const ObjectFile& entry : c_files)
        if (entry.object == object)
            what = entry.what;
    if (!moveOverTarget(tempPath, target, what))
        return 0;
    return installObject(object, target);
}

int FirmwareFileTransfer::PostProcessFirmwareTransferInMemory(
    uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length)
{
    kvLogInfo(m_log, "New Firmware Download complete objectID=%d, parentID=%d", object, parent);
    const std::string target = GetFileNameForObject(parent, object);
    if (parent != 0 || target == c_errorFile)
        return 0;
    if (!WriteBufferToFile(target, buffer, length)) {
        kvLogError(m_log, "Error writing file %s", target.c_str());
        return 0;
    }
    if (object == Program || object == ProgramAgain) {
        ::chmod(host(target).c_str(), 0700);
        kvLogInfo(m_log, "PHAL upgrade complete %d", 1);
        return 1;
    }
    return installObject(object, target);
}
