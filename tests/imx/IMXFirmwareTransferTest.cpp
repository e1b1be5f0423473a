/*
 * A table of parent and object numbers drives one parameterised test, which asks a transfer object
 * built without any platform three things about each pair. It checks whether the pair is accepted,
 * which upgrade file it maps to, and that no firmware id is found for it.
 */
#include "imx/IMXFirmwareTransfer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ObjectRow {
    const char* name;
    uint8_t parent;
    uint8_t object;
    const char* file; // null: refused
};

class IMXFirmwareObjects : public ::testing::TestWithParam<ObjectRow> { };

TEST_P(IMXFirmwareObjects, MapToTheirUpgradeFile)
{
    IMXFirmwareTransfer installer(nullptr, nullptr, false);
    const ObjectRow& row = GetParam();
    // The null file pointer serves as the expected refusal, so validity and file name cannot
    // disagree within a row. For example, parent 0 with object 3 must be valid and give
    // rootfs.bin, while parent 1 with object 3 must be invalid and give an empty name.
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

} // namespace
