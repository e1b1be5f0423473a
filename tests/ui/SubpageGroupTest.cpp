// Subpage sets: their two orders, the on-screen and paint-last flags, the
// lists they report, and the reorder file that keeps a changed order across
// a restart (a file xmllint accepts; a stale or damaged one is deleted).
#include "SubpageTestSupport.h"

#include "loader/ProjectPanelReceiver.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace subpagetest;

namespace {

// Fixture for sets without a running layout. The helpers form a loop through the disk: a group
// writes its reorder file, read() and idsOf() take it apart, while file() and write() plant one
// that a group from restart() then loads.
class SubpageSet : public SubpageTest {
protected:
    // Five subpages "s0".."s4" of ids 1..5 and a set of them, bound.
    SubpageGroup& fiveBound(uint32_t id = 7)
    {
        SubpageGroup& group = addSet(id, 5, 100, 50);
        group.update();
        return group;
    }
    // A set of the same id and pages as a fresh start reads it.
    std::unique_ptr<SubpageGroup> restart(uint32_t id, std::vector<uint32_t> ids)
    {
        // The group is built straight from a record and shares nothing with an earlier group of
        // that id but the reorder file and the subpages. Those subpages must exist already, so
        // tests call addSet() first. update() is the step that reads the file.
        SubpageGroupRecord record;
        record.id = id;
        record.name = GfString("set");
        record.pageIds = std::move(ids);
        auto group = std::make_unique<SubpageGroup>(record);
        group->update();
        return group;
    }
    std::string fileOf(const SubpageGroup& group) { return std::string(group.getReorderPath()); }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The page ids of the file's list of that name.
    static std::vector<uint32_t> idsOf(const std::string& text, const std::string& name)
    {
        // The search is bounded by the end tag of the named entry, so ids of the other list are
        // not picked up. A name that is not found leaves the position at npos and the result
        // empty.
        std::vector<uint32_t> ids;
        std::size_t at = text.find("<name>" + name + "</name>");
        const std::size_t end = text.find("</subPageSetEntry>", at);
        while (at != std::string::npos && (at = text.find("<pageID>", at)) != std::string::npos && at < end) {
            // Steps over the 8 characters of "<pageID>" to the first digit; stoul stops by itself
            // at the "<" that follows the number.
            at += 8;
            ids.push_back(static_cast<uint32_t>(std::stoul(text.substr(at))));
        }
        return ids;
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // group loads it.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string file(
        std::vector<uint32_t> original, std::vector<uint32_t> reordered, const char* firstName = "original")
    {
        // Only the name of the first list can be varied; the second is named "reordered" in each
        // file built here.
        std::string text
            = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n<subPageSets>\n<subPageSetEntry>\n<name>";
        text += firstName;
        text += "</name>\n";
        for (uint32_t id : original)
            text += "<pageID>" + std::to_string(id) + "</pageID>\n";
        text += "</subPageSetEntry>\n<subPageSetEntry>\n<name>reordered</name>\n";
        for (uint32_t id : reordered)
            text += "<pageID>" + std::to_string(id) + "</pageID>\n";
        text += "</subPageSetEntry>\n</subPageSets>\n</root>\n";
        return text;
    }
};

TEST_F(SubpageSet, ASetOfTheSetupPagesNamesItsFileWithTheSetupBit)
{
    SubpageGroupRecord record;
    record.id = 5 | SubpageGroupRecord::c_SetupPageBit;
    SubpageGroup group(record);
    group.update();
    // The set's id is printed as an unsigned number with the bit included: 2147483648 + 5 =
    // 2147483653.
    EXPECT_NE(fileOf(group).find("/reorder-2147483653.xml"), std::string::npos) << fileOf(group);
    // rfind with position 0 can match only at the start, so this checks the directory as a prefix.
    EXPECT_EQ(fileOf(group).rfind(sysroot.path("/opt/qel/user/project/"), 0), 0u) << fileOf(group);
}

TEST_F(SubpageSet, ADraggedOrderIsWrittenAsXmlAndComesBackAfterARestart)
{
    SubpageGroup& group = fiveBound();
    // Moves the entry at index 2, id 3, to index 0; ids 1 and 2 each slide one place back. The
    // file is read below with no further call, so reorder() itself has to write it.
    group.reorder(2, 0);
    EXPECT_EQ(group.currentIds(), (std::vector<uint32_t> { 3, 1, 2, 4, 5 }));
    const std::string path = fileOf(group);
    const std::string text = read(path);
    EXPECT_EQ(idsOf(text, "original"), (std::vector<uint32_t> { 1, 2, 3, 4, 5 })) << text;
    EXPECT_EQ(idsOf(text, "reordered"), (std::vector<uint32_t> { 3, 1, 2, 4, 5 })) << text;
    const std::string check = "xmllint --noout '" + path + "'";
    // Runs the external xmllint through the shell, so the test also fails on a machine that lacks
    // the tool.
    EXPECT_EQ(std::system(check.c_str()), 0) << text;

    auto again = restart(7, { 1, 2, 3, 4, 5 });
    EXPECT_EQ(again->currentIds(), (std::vector<uint32_t> { 3, 1, 2, 4, 5 }));
    // Names count from 0 and ids from 1, so id 3 at the front is "s2".
    EXPECT_EQ(again->getSubpage(0, false)->getName(), GfString("s2"));
    // The project's order stays what the project says.
    again->resetOrder();
    EXPECT_EQ(again->currentIds(), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(idsOf(read(path), "original"), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
    // Resetting rewrites the file with two equal lists instead of deleting it, and the third start
    // below loads that without a change.
    EXPECT_EQ(idsOf(read(path), "reordered"), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
    auto third = restart(7, { 1, 2, 3, 4, 5 });
    EXPECT_EQ(third->currentIds(), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
}

// One planted file and its outcome: the two lists and the first list's name go into the file, kept
// says whether it survives loading, and order is what a set of 1 to 5 ends up with.
struct StaleRow {
    const char* name;
    std::vector<uint32_t> original;
    std::vector<uint32_t> reordered;
    const char* firstName;
    bool kept;
    std::vector<uint32_t> order;
};

class SubpageReorderFile : public SubpageSet, public ::testing::WithParamInterface<StaleRow> { };

TEST_P(SubpageReorderFile, IsAppliedOnlyWhenItMatchesTheSet)
{
    const StaleRow& row = GetParam();
    addSet(9, 5, 100, 50);
    const std::string path = sysroot.path("/opt/qel/user/project/reorder-9.xml");
    // The file has to be in place before restart(), whose update() decides whether to apply or
    // delete it.
    write(path, file(row.original, row.reordered, row.firstName));
    auto group = restart(9, { 1, 2, 3, 4, 5 });
    EXPECT_EQ(group->currentIds(), row.order);
    EXPECT_EQ(std::filesystem::exists(path), row.kept);
}

// The first list must equal the project's ids in the same order, so 2, 1, 3, 4, 5 is refused
// although it holds the same ids. The second must be a rearrangement of the set: four ids are too
// few, and 9 in place of 5 is refused although the length is right. The first list's name may
// carry extra letters after "original".
INSTANTIATE_TEST_SUITE_P(Files, SubpageReorderFile,
    ::testing::Values(
        StaleRow { "Matching", { 1, 2, 3, 4, 5 }, { 5, 4, 3, 2, 1 }, "original", true, { 5, 4, 3, 2, 1 } },
        StaleRow {
            "OriginalWithMoreLetters", { 1, 2, 3, 4, 5 }, { 2, 1, 3, 4, 5 }, "originalList", true, { 2, 1, 3, 4, 5 } },
        StaleRow { "DesignerChangedTheSet", { 1, 2, 3 }, { 3, 2, 1 }, "original", false, { 1, 2, 3, 4, 5 } },
        StaleRow {
            "OtherOrderOfTheProject", { 2, 1, 3, 4, 5 }, { 1, 2, 3, 4, 5 }, "original", false, { 1, 2, 3, 4, 5 } },
        StaleRow { "ReorderedShorter", { 1, 2, 3, 4, 5 }, { 2, 1, 3, 4 }, "original", false, { 1, 2, 3, 4, 5 } },
        StaleRow { "ForeignId", { 1, 2, 3, 4, 5 }, { 1, 2, 3, 4, 9 }, "original", false, { 1, 2, 3, 4, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubpageSet, ADamagedFileIsDeletedAndTheProjectOrderStays)
{
    addSet(9, 5, 100, 50);
    const std::string path = sysroot.path("/opt/qel/user/project/reorder-9.xml");
    // The text breaks off inside a name, with every element still open, so no complete list can be
    // read from it.
    write(path, "<?xml version=\"1.0\"?>\n<root>\n<subPageSets>\n<subPageSetEntry>\n<name>orig");
    auto group = restart(9, { 1, 2, 3, 4, 5 });
    EXPECT_EQ(group->currentIds(), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SubpageSet, TwoViewersOfOneSetBothApplyTheFile)
{
    addSet(9, 3, 100, 50);
    const std::string path = sysroot.path("/opt/qel/user/project/reorder-9.xml");
    write(path, file({ 1, 2, 3 }, { 3, 1, 2 }));
    auto first = restart(9, { 1, 2, 3 });
    // Loaded while the first group is alive: applying the file must not use it up.
    auto second = restart(9, { 1, 2, 3 });
    EXPECT_EQ(first->currentIds(), (std::vector<uint32_t> { 3, 1, 2 }));
    EXPECT_EQ(second->currentIds(), (std::vector<uint32_t> { 3, 1, 2 }));
    EXPECT_TRUE(std::filesystem::exists(path));
    // Two viewers of the one set: the second load starts from the project's
    // order again, so the file still matches.
    first->update();
    EXPECT_EQ(first->currentIds(), (std::vector<uint32_t> { 3, 1, 2 }));
    EXPECT_TRUE(std::filesystem::exists(path));
    first->resetOrder();
    EXPECT_EQ(first->currentIds(), (std::vector<uint32_t> { 1, 2, 3 }));
}

TEST_F(SubpageSet, AViewerThatStartsEmptyDeletesTheFile)
{
    addSet(9, 3, 100, 50);
    const std::string path = sysroot.path("/opt/qel/user/project/reorder-9.xml");
    write(path, file({ 1, 2, 3 }, { 3, 1, 2 }));
    // The planted file matches the set, so its deletion comes from the viewer starting with no
    // subpages shown and not from a mismatch.
    addViewer(0, 0, 300, 100, { { SubpageViewerButton::SetToken, "9" }, { SubpageViewerButton::ShowToken, "0" } });
    EXPECT_EQ(subpages.groups[9]->getSubpageCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SubpageSet, AddAndRemoveChangeOnlyTheCurrentOrder)
{
    SubpageGroup& group = addSet(7, 3, 100, 50);
    addSubpage("extra", 40, 100, 50);
    group.update();
    // False means the subpage is already in the group. An unknown name returns true yet adds
    // nothing, as the count of 3 shows, so the result does not prove that an entry was added.
    EXPECT_FALSE(group.addToGroup(GfString("s1"), 0));
    EXPECT_TRUE(group.addToGroup(GfString("nobody"), 0));
    EXPECT_EQ(group.getSubpageCount(), 3u);
    // A negative index is limited to the front, not counted from the end.
    EXPECT_TRUE(group.addToGroup(GfString("extra"), -4));
    EXPECT_EQ(group.currentIds(), (std::vector<uint32_t> { 40, 1, 2, 3 }));
    int32_t index = -1;
    bool onScreen = false;
    EXPECT_TRUE(group.isSubpageInGroup(GfString("extra"), &index, &onScreen));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(group.removeFromGroup(GfString("s0")));
    EXPECT_FALSE(group.removeFromGroup(GfString("s0")));
    EXPECT_FALSE(group.isSubpageInGroup(GfString("s0"), &index, &onScreen));
    // The index was 0 from the lookup above, so the failed lookup itself sets it to -1.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(group.currentIds(), (std::vector<uint32_t> { 40, 2, 3 }));
    // Unlike reorder(), adding and removing write no file, so these changes would not outlast a
    // restart.
    EXPECT_FALSE(std::filesystem::exists(fileOf(group)));
    // The project's order comes back whole.
    group.resetOrder();
    // The reset brings back the removed "s0" and also drops "extra", which the project's set does
    // not contain.
    EXPECT_EQ(group.currentIds(), (std::vector<uint32_t> { 1, 2, 3 }));
}

TEST_F(SubpageSet, WrappedIndexesAndOnScreenWalks)
{
    SubpageGroup& group = fiveBound();
    // Without wrapping, an index past the end gives null. With it the index is taken round the
    // five entries: -1 becomes 4, and 12 becomes 12 - 10 = 2.
    EXPECT_EQ(group.getSubpage(5, false), nullptr);
    EXPECT_EQ(group.getSubpage(-1, true)->getName(), GfString("s4"));
    EXPECT_EQ(group.getSubpage(12, true)->getName(), GfString("s2"));
    EXPECT_EQ(group.getFirstOnScreen(), -1);
    // Index 6 wraps to 1, so the entries now on screen are 1 and 3.
    group.setOnScreen(6, true, true, false);
    group.setOnScreen(3, true, false, false);
    EXPECT_EQ(group.getOnScreenCount(), 2u);
    EXPECT_EQ(group.getFirstOnScreen(), 1);
    EXPECT_EQ(group.getNextOnScreen(2), 3);
    // The walk does not go round: from 4 it ends with -1 although entry 1 is on screen, and a
    // start beyond the row gives -1 too.
    EXPECT_EQ(group.getNextOnScreen(4), -1);
    EXPECT_EQ(group.getNextOnScreen(9), -1);
    GfString list;
    group.createSubpageList(list, true, false);
    EXPECT_EQ(list, GfString("s1|s3"));
    // The flags ask for on-screen and off-screen names in that order. The same string is reused,
    // so each call must replace its old content; with both flags the names come in row order, not
    // grouped by state.
    group.createSubpageList(list, false, true);
    EXPECT_EQ(list, GfString("s0|s2|s4"));
    group.createSubpageList(list, true, true);
    EXPECT_EQ(list, GfString("s0|s1|s2|s3|s4"));
    // A subpage without video reports going off screen once.
    EXPECT_TRUE(group.setAllOffScreen());
    EXPECT_FALSE(group.setAllOffScreen());
}

} // namespace
