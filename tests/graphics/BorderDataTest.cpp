// A border's bitmaps built from PNG fixtures (made by ImageMagick, see
// data/borders/make-borders.sh): file names per piece, the error word, the
// size the border cache charges, and shared bitmaps that survive a
// concurrent replacement in the cache.
#include "graphics/BorderData.h"
#include "graphics/GfImageCacheManager.h"

#include "ImagesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both the records and the installed files use this prefix; if they differed, a border would be
// found but none of its pieces.
const char* const c_borderDir = "/opt/qel/user/__system/graphics/borders/";
const char* const c_pieces[] = { "_l", "_r", "_t", "_b", "_tl", "_tr", "_bl", "_br" };

// Records by name; the base file lies in the border directory of the test's
// system root.
unsigned alphaOf(GfRgb pixel)
{
    // Alpha is the top byte of the pixel: 0x80112233 gives 0x80, or 128, and an opaque pixel gives
    // 255.
    return pixel >> 24;
}

class FixtureSource : public BorderSource {
public:
    // Adding a name again replaces its record; margins left out are value-initialised.
    void add(const std::string& name, const std::string& base, BorderRecord::Margins fill = {},
        BorderRecord::Margins text = {})
    {
        BorderRecord record;
        record.baseFile = GfString(c_borderDir) + base;
        record.fill = fill;
        record.text = text;
        m_records[name] = record;
    }
    bool findBorder(const GfString& name, BorderRecord& record) const override
    {
        auto it = m_records.find(std::string(name));
        // An empty name is refused even if a record was added under it, and on a miss the caller's
        // record stays untouched.
        if (name.empty() || it == m_records.end())
            return false;
        record = it->second;
        return true;
    }

private:
    std::map<std::string, BorderRecord> m_records;
};

class BorderDataTest : public ImagesTest {
protected:
    void SetUp() override
    {
        ImagesTest::SetUp();
        // Enabled after the base set-up, because the error word tests read the border messages
        // back from the log.
        Logger::Instance()->Enable("border");
    }
    void TearDown() override
    {
        kvLogSetLevel(kvLogGetLogger("zev.border"), 2);
        // The cache manager is a singleton and would carry its borders into the next test, so it
        // goes before the base class tears down.
        GfImageCacheManager::deleteInstance();
        ImagesTest::TearDown();
    }
    // Copies the fixture piece file of "frame" under base, with its
    // extension ("_alpha.png" or ".png").
    void installPiece(
        const std::string& base, const char* piece, const char* extension, const std::string& fixture = "")
    {
        // The fixture argument changes only where the bytes come from, not the name they are
        // stored under: base "b" with "_br" and ".png" normally copies frame_br.png to b_br.png,
        // and with "broken.png" the same target gets the broken content.
        auto data = readData("borders/" + (fixture.empty() ? "frame" + std::string(piece) + extension : fixture));
        // A failed ASSERT leaves only this helper; the calling test goes on without the file.
        ASSERT_FALSE(data.empty());
        sysroot.write(c_borderDir + base + piece + extension, std::string(data.begin(), data.end()));
    }
    // Writes sixteen files, a plain and an alpha one for each of the eight pieces.
    void installAll(const std::string& base)
    {
        for (const char* piece : c_pieces) {
            installPiece(base, piece, ".png");
            installPiece(base, piece, "_alpha.png");
        }
    }

    FixtureSource m_source;
};

// One set of files with the error word and loaded state it must lead to. The two are separate
// results: a border with a bad piece reports 4 yet counts as loaded, while a missing record or an
// empty name reports an error and loads nothing.
struct ErrorWordCase {
    const char* name;
    // What lies in the border directory for base "b" of border "B".
    enum Files { All, AlphaOnly, PlainOnly, NoBottomRight, BrokenBottomRight, NoRecord, EmptyName } files;
    int error;
    bool loaded;
};

class BorderDataErrorWord : public BorderDataTest, public ::testing::WithParamInterface<ErrorWordCase> { };

TEST_P(BorderDataErrorWord, ReportsWhatIsMissing)
{
    const ErrorWordCase& row = GetParam();
    // The record is there in every row; NoRecord misses it by asking for "Other", and EmptyName by
    // asking with an empty string.
    m_source.add("B", "b");
    for (const char* piece : c_pieces) {
        bool bottomRight = std::string(piece) == "_br";
        switch (row.files) {
        case ErrorWordCase::All:
            installPiece("b", piece, ".png");
            installPiece("b", piece, "_alpha.png");
            break;
        case ErrorWordCase::AlphaOnly:
            installPiece("b", piece, "_alpha.png");
            break;
        case ErrorWordCase::PlainOnly:
            installPiece("b", piece, ".png");
            break;
        case ErrorWordCase::NoBottomRight:
            if (!bottomRight)
                installPiece("b", piece, ".png");
            break;
        case ErrorWordCase::BrokenBottomRight:
            // Both forms of the corner have to be broken, because one readable form is enough: the
            // rows with only alpha or only plain files expect error 0.
            installPiece("b", piece, ".png", bottomRight ? "broken.png" : "");
            installPiece("b", piece, "_alpha.png", bottomRight ? "broken.png" : "");
            break;
        default:
            break;
        }
    }
    GfString name = row.files == ErrorWordCase::EmptyName
        ? GfString()
        : GfString(row.files == ErrorWordCase::NoRecord ? "Other" : "B");
    BorderData data(name, m_source);

    EXPECT_EQ(data.getError(), row.error);
    EXPECT_EQ(data.isLoaded(), row.loaded);
    // The message names the base file only if a record was found; otherwise its brackets are
    // empty.
    std::string base = row.loaded ? std::string(c_borderDir) + "b" : "";
    // Success and failure use different texts, and either must appear exactly once. The style can
    // be fixed as B here, since the rows expecting 0 all ask for that name.
    if (row.error == 0) {
        EXPECT_EQ(m_log.with("BorderData Success! style=[B] basefile=[" + base + "]").size(), 1u);
    } else {
        EXPECT_EQ(m_log
                      .with("BorderData Error=" + std::to_string(row.error) + " style=[" + std::string(name)
                          + "] basefile=[" + base + "]")
                      .size(),
            1u);
    }
    // An unloaded border still charges 4 bytes and hands out null instead of an image.
    if (!row.loaded) {
        EXPECT_EQ(data.getSize(), 4u);
        EXPECT_EQ(data.bitmaps().edge(BorderBitmaps::Left), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Borders, BorderDataErrorWord,
    ::testing::Values(ErrorWordCase { "every_bitmap", ErrorWordCase::All, 0, true },
        ErrorWordCase { "alpha_bitmaps_only", ErrorWordCase::AlphaOnly, 0, true },
        ErrorWordCase { "plain_bitmaps_only", ErrorWordCase::PlainOnly, 0, true },
        ErrorWordCase { "bottom_right_missing", ErrorWordCase::NoBottomRight, 4, true },
        ErrorWordCase { "bottom_right_undecodable", ErrorWordCase::BrokenBottomRight, 4, true },
        ErrorWordCase { "no_record", ErrorWordCase::NoRecord, 2, false },
        ErrorWordCase { "empty_name", ErrorWordCase::EmptyName, 3, false }),
    [](const ::testing::TestParamInfo<ErrorWordCase>& info) { return std::string(info.param.name); });

TEST_F(BorderDataTest, EachPieceComesFromItsOwnFile)
{
    // Eight different margins, so that swapped sides or a mix-up of fill and text would show.
    m_source.add("Frame", "fr", { 1, 2, 3, 4 }, { 5, 6, 7, 8 });
    installAll("fr");
    BorderData data(GfString("Frame"), m_source);
    ASSERT_EQ(data.getError(), 0);
    const BorderBitmaps& b = data.bitmaps();
    EXPECT_EQ(b.getBaseFile(), std::string(c_borderDir) + "fr");
    EXPECT_EQ(b.getFill(), (BorderRecord::Margins { 1, 2, 3, 4 }));
    EXPECT_EQ(b.getText(), (BorderRecord::Margins { 5, 6, 7, 8 }));

    // The fixtures' sizes tell the pieces apart: l 1x3, r 2x3, t 3x1, b 3x2.
    const std::pair<int, int> edges[] = { { 1, 3 }, { 2, 3 }, { 3, 1 }, { 3, 2 } };
    // Top left, top right, bottom left, bottom right; with four different sizes a piece loaded
    // into the wrong slot is noticed.
    const std::pair<int, int> corners[] = { { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } };
    for (std::size_t i = 0; i < 4; ++i) {
        auto edge = BorderBitmaps::Edge(i);
        auto corner = BorderBitmaps::Corner(i);
        for (GfImage* image : { b.edge(edge), b.edgeAlpha(edge), b.edgeAlphaCopy(edge) }) {
            ASSERT_NE(image, nullptr);
            ASSERT_TRUE(image->hasPixels()) << i;
            EXPECT_EQ(std::make_pair(image->getWidth(), image->getHeight()), edges[i]) << i;
        }
        for (GfImage* image : { b.corner(corner), b.cornerAlpha(corner), b.cornerAlphaCopy(corner) }) {
            ASSERT_NE(image, nullptr);
            ASSERT_TRUE(image->hasPixels()) << i;
            EXPECT_EQ(std::make_pair(image->getWidth(), image->getHeight()), corners[i]) << i;
        }
        // The plain bitmap is opaque, the alpha bitmap and its copy half clear.
        EXPECT_EQ(alphaOf(b.edge(edge)->pixel(0, 0)), 255u);
        EXPECT_EQ(b.edgeAlphaCopy(edge)->pixel(0, 0), b.edgeAlpha(edge)->pixel(0, 0));
        // The copy has equal pixels but is an object of its own, so the two pointers must differ.
        EXPECT_NE(b.edgeAlphaCopy(edge), b.edgeAlpha(edge));
        EXPECT_LT(alphaOf(b.cornerAlpha(corner)->pixel(0, 0)), 255u);
    }
}

TEST_F(BorderDataTest, SizeCountsEveryImageObjectWithOrWithoutPixels)
{
    m_source.add("Half", "half");
    for (const char* piece : c_pieces)
        installPiece("half", piece, "_alpha.png");
    BorderData data(GfString("Half"), m_source);
    ASSERT_TRUE(data.isLoaded());
    const BorderBitmaps& b = data.bitmaps();
    // Starts at the 4 bytes that a border without bitmaps charges; each image then adds its own
    // cache size.
    uint32_t expected = 4;
    int withPixels = 0;
    for (std::size_t i = 0; i < 4; ++i)
        for (GfImage* image : { b.edge(BorderBitmaps::Edge(i)), b.edgeAlpha(BorderBitmaps::Edge(i)),
                 b.edgeAlphaCopy(BorderBitmaps::Edge(i)), b.corner(BorderBitmaps::Corner(i)),
                 b.cornerAlpha(BorderBitmaps::Corner(i)), b.cornerAlphaCopy(BorderBitmaps::Corner(i)) }) {
            // The image object exists even where its file is missing, which is why it counts
            // towards the size without having pixels.
            ASSERT_NE(image, nullptr);
            expected += image->getCacheSize();
            withPixels += image->hasPixels() ? 1 : 0;
        }
    // Four indexes with six images each make 24 objects; the 8 plain ones have no file, which
    // leaves 8 alpha bitmaps and their 8 copies.
    EXPECT_EQ(withPixels, 16); // the plain bitmaps are missing
    EXPECT_EQ(data.getSize(), expected);
    EXPECT_EQ(BorderData::getSize(&data), expected);
    EXPECT_EQ(BorderData::getSize(nullptr), 4u);
}

TEST_F(BorderDataTest, PieceLoadersIgnoreAnIndexBeyondTheFour)
{
    installAll("x");
    BorderBitmaps::Pieces pieces;
    BorderBitmaps::loadEdge(pieces, 4, GfString(c_borderDir) + "x", ".png");
    BorderBitmaps::loadCorner(pieces, 7, GfString(c_borderDir) + "x", ".png");
    for (const auto& piece : pieces)
        EXPECT_EQ(piece, nullptr);
    // A valid index on the same files does load, so the nulls above come from the index and not
    // from missing files. Index 3 is the bottom right corner, whose fixture is 2 wide.
    BorderBitmaps::loadCorner(pieces, 3, GfString(c_borderDir) + "x", ".png");
    ASSERT_NE(pieces[3], nullptr);
    EXPECT_EQ(pieces[3]->getWidth(), 2);
}

// A drawing that shares a border's bitmaps keeps them whole while another
// thread replaces the border under its name and evicts it to make room.
TEST_F(BorderDataTest, SharedBitmapsSurviveAConcurrentInsert)
{
    m_source.add("Frame", "fr");
    m_source.add("Other", "fr");
    installAll("fr");
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    auto* first = new BorderData(GfString("Frame"), m_source);
    // A successful insert hands the border to the cache, so the test must not delete it.
    ASSERT_TRUE(cache->insertBorderData(GfString("Frame"), first));
    std::shared_ptr<const BorderBitmaps> held = cache->shareBorderData(GfString("Frame"));
    // The share points at the border's own bitmaps, not at a copy, so what follows tests their
    // lifetime.
    ASSERT_EQ(held.get(), &first->bitmaps());
    ASSERT_TRUE(cache->insertBorderData(GfString("Frame"), new BorderData(GfString("Frame"), m_source)));
    // Only the address is compared, as the first border may no longer be read. The new one was
    // allocated while the first was still alive, so the addresses cannot coincide.
    EXPECT_NE(cache->getBorderData(GfString("Frame")), first); // replaced and deleted
    EXPECT_EQ(held->corner(BorderBitmaps::BottomRight)->getWidth(), 2);
    EXPECT_EQ(alphaOf(held->corner(BorderBitmaps::BottomRight)->pixel(1, 1)), 255u);
    held.reset();

    // Room for about two borders: every insert of the other name evicts.
    uint32_t borderSize = BorderData(GfString("Frame"), m_source).getSize();
    cache->borderCache()->setMaxSize(borderSize * 2 + borderSize / 2);
    constexpr int c_rounds = 150;
    std::atomic<bool> stop { false };
    // Takes a fresh share in each pass and reads pixels through it while the main thread replaces
    // the border under the same name.
    std::thread drawer([&] {
        while (!stop.load()) {
            std::shared_ptr<const BorderBitmaps> bitmaps = cache->shareBorderData(GfString("Frame"));
            // The share is null while no border is cached under the name; the thread then simply
            // tries again.
            if (!bitmaps)
                continue;
            unsigned sum = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                GfImage* edge = bitmaps->edge(BorderBitmaps::Edge(i));
                for (int y = 0; y < edge->getHeight(); ++y)
                    for (int x = 0; x < edge->getWidth(); ++x)
                        sum += alphaOf(edge->pixel(x, y));
            }
            // The first pixel of each of the four plain edges is opaque in the fixtures, so a
            // correct read sums to at least 4 * 255 = 1020.
            EXPECT_GT(sum, 0u);
        }
    });
    for (int round = 0; round < c_rounds; ++round) {
        // Rounds 0, 3, 6 and so on insert "Other", and the two rounds after each insert "Frame",
        // so the name being drawn is replaced in 100 of the 150 rounds.
        const char* name = round % 3 ? "Frame" : "Other";
        auto* data = new BorderData(GfString(name), m_source);
        // A refused insert leaves the border with the caller, who has to delete it.
        if (!cache->insertBorderData(GfString(name), data))
            delete data;
    }
    // The flag must be set before the join or the thread would loop forever; the join must come
    // before the test ends, because the thread uses the cache and this function's locals.
    stop.store(true);
    drawer.join();
}

} // namespace
