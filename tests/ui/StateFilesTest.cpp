// Where the file names of states may lead.
#include "UiTestSupport.h"

#include "ui/widgets/StateFiles.h"

using namespace uitest;

namespace {

TEST(StateFiles, NamesWithAParentComponentAreUnsafe)
{
    EXPECT_TRUE(StateFiles::isSafeName(GfString("a.png")));
    EXPECT_TRUE(StateFiles::isSafeName(GfString("sub/a..b.png")));
    EXPECT_FALSE(StateFiles::isSafeName(GfString("")));
    EXPECT_FALSE(StateFiles::isSafeName(GfString("..")));
    EXPECT_FALSE(StateFiles::isSafeName(GfString("a/../../b.png")));
    EXPECT_FALSE(StateFiles::isSafeName(GfString("a\\\\..\\\\b.png")));
}

TEST_F(UiTest, ImageCandidatesStayInTheProjectAndTheSetupImages)
{
    const std::vector<GfString> relative = StateFiles::imageCandidates(GfString("a.png"));
    ASSERT_FALSE(relative.empty());
    EXPECT_EQ(relative[0], "/opt/qel/user/project/images/a.png");
    for (const GfString& candidate : relative)
        EXPECT_EQ(candidate[0], '/') << candidate;
    EXPECT_EQ(StateFiles::imageCandidates(GfString("/opt/qel/user/x.png")).size(), 1u);
    EXPECT_TRUE(StateFiles::imageCandidates(GfString("/opt/qel/userx/x.png")).empty());
    EXPECT_TRUE(StateFiles::imageCandidates(GfString("/etc/passwd")).empty());
    EXPECT_TRUE(StateFiles::imageCandidates(GfString("/opt/qel/user/../x.png")).empty());
    EXPECT_EQ(StateFiles::soundPath(GfString("a.wav")), "/opt/qel/user/project/sounds/a.wav");
    EXPECT_EQ(StateFiles::soundPath(GfString("/opt/qel/user/project/sounds/a.wav")), "");
}

} // namespace
