// The i.MX installer's objects and their upgrade files, and the sensor
// board's firmware handed on to the microcontroller's loader.
#include "vorp/IMXFirmwareTransfer.h"
#include "base/Logger.h"
#include "support/LogSink.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Installers that show no warning.
const ServiceSlot<SetupInterface> noSetup;

struct ObjectRow {
    const char* name;
    uint8_t parent;
    uint8_t object;
    const char* file; // null: refused
};

class IMXFirmwareObjects : public ::testing::TestWithParam<ObjectRow> { };

TEST_P(IMXFirmwareObjects, MapToTheirUpgradeFile)
{
    IMXFirmwareTransfer installer(nullptr, nullptr, noSetup.ref(), false);
    const ObjectRow& row = GetParam();
    EXPECT_EQ(installer.IsValidParentObjectID(row.parent, row.object), row.file != nullptr);
    EXPECT_EQ(installer.GetFileNameForObject(row.parent, row.object), row.file ? row.file : "");
    // Without platform information no id fits.
    EXPECT_EQ(installer.GetFWIDBasedOnParentObjectID(row.parent, row.object), 0);
}

INSTANTIATE_TEST_SUITE_P(Objects, IMXFirmwareObjects,
    ::testing::Values(ObjectRow { "Program", 0, 0, "/opt/upgrade/zev" },
        ObjectRow { "ProgramAgain", 0, 1, "/opt/upgrade/zev" }, ObjectRow { "Kernel", 0, 2, "/opt/upgrade/uImage.bin" },
        ObjectRow { "RootFs", 0, 3, "/opt/upgrade/rootfs.bin" },
        ObjectRow { "ExpansionBoxWithoutItsManager", 0, 9, nullptr },
        ObjectRow { "Recovery", 0, 10, "/opt/upgrade/factory_recovery.tar.bz2" },
        ObjectRow { "Eleven", 0, 11, nullptr }, ObjectRow { "PostUpdate", 0, 13, "/opt/upgrade/post_update.sh" },
        ObjectRow { "UpgradeType", 0, 16, "/opt/upgrade/upgrade_type" }, ObjectRow { "Seventeen", 0, 17, nullptr },
        ObjectRow { "OtherParent", 1, 3, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

// The loader gets the installed file's host path, only for the sensor
// board's firmware; a download it refuses, or a board without the
// microcontroller, fails the install with its own log line; the file stays.
struct LoaderRow {
    const char* name;
    uint8_t object;
    IMXFirmwareTransfer::SensorLoad loads;
    int result;
    bool called;
    const char* line;
};

class IMXFirmwareSensor : public SysRootTest, public ::testing::WithParamInterface<LoaderRow> { };

TEST_P(IMXFirmwareSensor, TheLoaderTakesTheSensorBoardsFile)
{
    const LoaderRow& row = GetParam();
    IMXFirmwareTransfer installer(nullptr, nullptr, noSetup.ref(), false);
    std::vector<std::string> loaded;
    installer.setSensorLoader([&](const std::string& path) {
        loaded.push_back(path);
        return row.loads;
    });
    sysroot.write("/opt/upgrade/.fw.tmp", "image");
    LogSink sink;
    KvLogger* log = Logger::Instance()->categoryLogger(LogCat::VorpFileTransfer);
    sink.attach(log);
    EXPECT_EQ(installer.PostProcessFirmwareTransferDiskFile(0, row.object, "/opt/upgrade/.fw.tmp"), row.result);
    sink.detach(log);
    if (*row.line) {
        const auto lines = sink.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(row.line) != std::string::npos; }),
            1)
            << row.line;
    }
    const std::string file = installer.GetFileNameForObject(0, row.object);
    EXPECT_EQ(sysroot.read(file), "image");
    EXPECT_EQ(loaded, row.called ? std::vector<std::string> { sysroot.path(file) } : std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Rows, IMXFirmwareSensor,
    ::testing::Values(LoaderRow { "SensorBoardLoaded", 7, IMXFirmwareTransfer::SensorLoad::Taken, 1, true, "" },
        LoaderRow { "SensorBoardRefusedFailsTheInstall", 7, IMXFirmwareTransfer::SensorLoad::Refused, 0, true,
            "the sensor microcontroller did not take" },
        LoaderRow { "NoMicrocontrollerFailsTheInstall", 7, IMXFirmwareTransfer::SensorLoad::NoMicrocontroller, 0, true,
            "this board has no sensor microcontroller" },
        LoaderRow { "OtherObjectsAreNotLoaded", 8, IMXFirmwareTransfer::SensorLoad::Refused, 1, false, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// What the installer reports of each step, line by line.
struct LineRow {
    const char* name;
    std::function<void(IMXFirmwareTransfer&)> call;
    const char* line;
};

class IMXFirmwareLines : public SysRootTest, public ::testing::WithParamInterface<LineRow> { };

TEST_P(IMXFirmwareLines, EachStepIsLogged)
{
    IMXFirmwareTransfer installer(nullptr, nullptr, noSetup.ref(), false);
    sysroot.write("/opt/upgrade/.fw.tmp", "image");
    LogSink sink;
    KvLogger* log = Logger::Instance()->categoryLogger(LogCat::VorpFileTransfer);
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 5);
    sink.attach(log);
    GetParam().call(installer);
    sink.detach(log);
    kvLogSetLevel(log, level);
    // The line ends with the text: the object check's answer line begins
    // with the text of the line before it.
    const std::string text = GetParam().line;
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    })) << text;
}

INSTANTIATE_TEST_SUITE_P(Steps, IMXFirmwareLines,
    ::testing::Values(LineRow { "ObjectCheckBeforeItsAnswer", [](auto& i) { i.IsValidParentObjectID(1, 4); },
                          "FirmwareFileTransfer::IsValidParentObjectID parentID[1] objectID[4]" },
        LineRow { "KernelId", [](auto& i) { i.GetFWIDBasedOnParentObjectID(0, 2); },
            "IMXFirmwareTransfer::getKernelFWID FWID for KERNEL is [0x0]" },
        LineRow { "RootFsId", [](auto& i) { i.GetFWIDBasedOnParentObjectID(0, 3); },
            "IMXFirmwareTransfer::getRootFsFWID FWID for ROOTFS is [0x0]" },
        LineRow { "EveryIdAgainstTheExpectedOne",
            [](auto& i) {
                const uint16_t ids[] = { 5, 0 };
                EXPECT_EQ(i.QualifyUFFFWid(ids), 0);
            },
            "wRecievedFWID[1] = 0, desired 0" },
        LineRow { "AnIdThatFits",
            [](auto& i) {
                const uint16_t ids[] = { 0 };
                EXPECT_EQ(i.QualifyUFFFWid(ids), 0);
            },
            "FWID match Object=0 FWID=0" },
        LineRow { "NoIdThatFitsRefusesWithNine",
            [](auto& i) {
                const uint16_t ids[] = { 5 };
                EXPECT_EQ(i.QualifyUFFFWid(ids), 9);
            },
            "FWID mismatch Object=0 FWID=0" },
        LineRow { "InstallTarget", [](auto& i) { i.PostProcessFirmwareTransferDiskFile(0, 8, "/opt/upgrade/.fw.tmp"); },
            "IMXFirmwareTransfer PostProcessFirmwareTransferDiskFile-> pNewName[/opt/upgrade/logos.tar.bz2]" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
