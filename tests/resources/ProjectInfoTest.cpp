// The project and version records that a project file fills.
#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectInfo, EachIdItsField)
{
    ProjectInfo info;
    // The texts stand in id order from PanelType to FileName, and the loop relies on those twelve
    // ids being consecutive.
    const char* texts[] = { "type", "rev", "dealer", "job", "sales", "purchase", "comment", "designer", "created",
        "revised", "saved", "file" };
    for (int id = ProjectInfo::PanelType; id <= ProjectInfo::FileName; ++id)
        EXPECT_TRUE(info.setAttribute(id, texts[id - ProjectInfo::PanelType], nullptr));
    // The fields are read only after all ids have been set, so an id that writes to a neighbour's
    // field shows up as a wrong text.
    const GfString fields[] = { info.panelType, info.fileRevision, info.dealerId, info.jobName, info.salesOrder,
        info.purchaseOrder, info.jobComment, info.designerId, info.creationDate, info.revisionDate, info.lastSaveDate,
        info.fileName };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fields[i], GfString(texts[i])) << i;
    // None of the twelve ids fills buildNumber.
    EXPECT_TRUE(info.buildNumber.empty());
}

TEST(ProjectInfo, OtherIdsChangeNothing)
{
    ProjectInfo info;
    // jobName is set beforehand so that a stray write would show; ids without a field are still
    // answered with true.
    info.jobName = "kept";
    for (int id : { -1, 0, 1, 14, 99 })
        EXPECT_TRUE(info.setAttribute(id, "x", nullptr));
    EXPECT_EQ(info.jobName, GfString("kept"));
    EXPECT_TRUE(info.panelType.empty());
    EXPECT_TRUE(info.fileName.empty());
    EXPECT_TRUE(info.setAttribute(ProjectInfo::JobName, "", nullptr)); // an empty element empties
    EXPECT_TRUE(info.jobName.empty());
}

TEST(VersionInfo, TwoFields)
{
    VersionInfo info;
    EXPECT_TRUE(info.setAttribute(VersionInfo::FileVersion, "3.2", nullptr));
    EXPECT_TRUE(info.setAttribute(VersionInfo::DesignVersion, "4.1", nullptr));
    // Section and 4 come after the two real fields, so either of them overwriting a version would
    // show below.
    EXPECT_TRUE(info.setAttribute(VersionInfo::Section, "x", nullptr));
    EXPECT_TRUE(info.setAttribute(4, "x", nullptr));
    EXPECT_EQ(info.fileVersion, GfString("3.2"));
    EXPECT_EQ(info.designVersion, GfString("4.1"));
}

TEST(ProjectInfo, SingletonsStay)
{
    // Repeated calls give the same object, so what one caller fills in, the next one sees.
    EXPECT_EQ(ProjectInfo::getInstance(), ProjectInfo::getInstance());
    EXPECT_EQ(VersionInfo::getInstance(), VersionInfo::getInstance());
}

} // namespace
