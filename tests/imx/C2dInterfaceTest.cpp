/*
 * Exercises the process-wide blitter interface: how it counts surfaces, what it refuses, how it
 * prints its statistics and which status its drawing calls return. The tests share one instance,
 * so counters are compared with values read at the start of a test and not with fixed numbers. A
 * surface that a test creates is destroyed before the test ends, or it would appear in the counts
 * and the table of later ones. The printed table is captured as text and searched for the handle
 * of a surface.
 */
#include "imx/C2dInterface.h"
#include "telnet/IMXTelnetCommands.h"

#include "imx/C2dTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using c2dtest::StringPrinter;

// Gives a handle as the table's first column prints it, left-aligned in ten places between blanks,
// so that a search finds the row of that surface.
std::string handleText(void* surface)
{
    char text[32];
    std::snprintf(text, sizeof text, " %-10p ", surface);
    return text;
}

// Runs the statistics command with the given words as its arguments, the command's own name
// included, and returns what it printed.
std::string statistics(std::vector<const char*> words)
{
    StringPrinter printer;
    std::vector<char*> argv;
    for (const char* word : words)
        argv.push_back(const_cast<char*>(word));
    C2dInterface::getInstance()->showC2dStatistics(&printer, static_cast<int>(argv.size()), argv.data());
    return printer.out;
}

TEST(C2dInterface, CountsSurfacesInWholePages)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    const uint32_t bytes = c2d->getBytesAllocated();
    const uint32_t surfaces = c2d->getSurfacesAllocated();
    const uint32_t total = c2d->getTotalAllocations();

    // 80 pixels of 4 bytes by 125 rows: 40000 bytes, counted as 40960.
    void* surface = nullptr;
    // The stride is passed as 0 and filled in by createSurface(), which the check of def.stride
    // below relies on.
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, 80, 125, 0, nullptr, nullptr, 0 };
    ASSERT_EQ(c2d->createSurface(&surface, &def), 0);
    // The page arithmetic holds only if the surface does not pad its rows: 320 x 125 = 40000 bytes
    // take ten pages of 4096, since nine hold 36864.
    ASSERT_EQ(def.stride * def.height, 40000u);
    EXPECT_EQ(c2d->getBytesAllocated(), bytes + 40960);
    EXPECT_EQ(c2d->getSurfacesAllocated(), surfaces + 1);
    EXPECT_GE(c2d->getMaxBytesAllocated(), bytes + 40960);
    // The peak may stem from an earlier test, so it is read after the allocation and must then
    // stay the same when the surface goes.
    const uint32_t peak = c2d->getMaxBytesAllocated();

    ASSERT_EQ(c2d->destroySurface(&surface), 0);
    EXPECT_EQ(c2d->getBytesAllocated(), bytes);
    EXPECT_EQ(c2d->getSurfacesAllocated(), surfaces);
    EXPECT_EQ(c2d->getMaxBytesAllocated(), peak);
    // The total counts creations and does not drop on destruction.
    EXPECT_EQ(c2d->getTotalAllocations(), total + 1);
}

TEST(C2dInterface, RefusesAnEmptyDefinitionBeforeTheLibrary)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    const uint32_t total = c2d->getTotalAllocations();
    void* surface = nullptr;
    // A width of 0 is refused with 1; the handle stays null and the total does not move.
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, 0, 10, 0, nullptr, nullptr, 0 };
    EXPECT_EQ(c2d->createSurface(&surface, &def), 1);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(c2d->getTotalAllocations(), total);
}

TEST(C2dInterface, SizeVariantPicksTheFormatAndReturnsTheDefinition)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    void* surface = nullptr;
    C2dSurfaceDef def {};
    // The size form takes bytes per pixel: 2 gives RGB565 and 4 gives ARGB8888. The stride is
    // tested with "at least", as 30 x 2 = 60 bytes may be padded.
    ASSERT_EQ(c2d->createSurface(&surface, 30, 20, 2, &def), 0);
    EXPECT_EQ(def.format, static_cast<uint32_t>(C2D_COLOR_RGB565));
    EXPECT_GE(def.stride, 60u);
    EXPECT_EQ(c2d->destroySurface(&surface), 0);
    ASSERT_EQ(c2d->createSurface(&surface, 30, 20, 4, &def), 0);
    EXPECT_EQ(def.format, static_cast<uint32_t>(C2D_COLOR_ARGB8888));
    EXPECT_EQ(c2d->destroySurface(&surface), 0);
}

TEST(C2dInterface, CallerMemoryIsListedOnlyWhenVerboseAndNeverCounted)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    std::vector<GfRgb> memory(16 * 16);
    // 16 pixels of 4 bytes make the stride of 64. The vector is declared before the surface is
    // created and outlives it, as the surface uses its memory.
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, 16, 16, 64, nullptr, memory.data(), 1 };
    const uint32_t bytes = c2d->getBytesAllocated();
    const uint32_t surfaces = c2d->getSurfacesAllocated();
    void* surface = nullptr;
    ASSERT_EQ(c2d->createSurface(&surface, &def), 0);
    EXPECT_EQ(c2d->getBytesAllocated(), bytes);
    EXPECT_EQ(c2d->getSurfacesAllocated(), surfaces);

    const std::string plain = statistics({ "show", "c2d" });
    const std::string verbose = statistics({ "show", "c2d", "-V" });
    EXPECT_EQ(plain.find(handleText(surface)), std::string::npos);
    EXPECT_NE(verbose.find(handleText(surface) + "   16     16 ARGB 8888 (32bpp)     64"), std::string::npos);
    EXPECT_NE(verbose.find(" Surfaces total: "), std::string::npos);
    EXPECT_EQ(plain.find(" Surfaces total: "), std::string::npos);
    EXPECT_EQ(c2d->destroySurface(&surface), 0);
}

TEST(C2dInterface, SuppressedTableReportsNoImageSize)
{
    void* surface = nullptr;
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, 64, 64, 0, nullptr, nullptr, 0 };
    ASSERT_EQ(C2dInterface::getInstance()->createSurface(&surface, &def), 0);
    // With -s the table is left out and the image size reads 0, although a surface exists; the
    // same command without -s must not report 0.
    const std::string text = statistics({ "show", "c2d", "-s", "-v" });
    EXPECT_EQ(text.find(" Surface    Width"), std::string::npos);
    EXPECT_NE(text.find("Image Size allocated: 0\r\n"), std::string::npos);
    EXPECT_NE(text.find(" Max Surfaces allocated: "), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n Total number of allocations: "), std::string::npos);

    const std::string table = statistics({ "show", "c2d", "-v" });
    EXPECT_NE(table.find(" Surface    Width Height Format            Stride Buffer     Host       Flags   Bytes\r\n"
                  + std::string(85, '-') + "\r\n"),
        std::string::npos);
    EXPECT_NE(table.find(handleText(surface)), std::string::npos);
    EXPECT_EQ(table.find("Image Size allocated: 0\r\n"), std::string::npos);
    C2dInterface::getInstance()->destroySurface(&surface);
}

struct NameRow {
    uint32_t format;
    const char* name;
};

class C2dFormatName : public ::testing::TestWithParam<NameRow> { };

TEST_P(C2dFormatName, PrintedInTheTable)
{
    // Compares the characters, not the pointers.
    EXPECT_STREQ(C2dInterface::formatName(GetParam().format), GetParam().name);
}

// 13 lies just past the last format in the rows and stands for the values without a name.
INSTANTIATE_TEST_SUITE_P(Rows, C2dFormatName,
    ::testing::Values(NameRow { 0, "Alpha Mask (1bpp)" }, NameRow { 8, "RGB  565  (16bpp)" },
        NameRow { 9, "ARGB 8888 (32bpp)" }, NameRow { 12, "BGR  888  (24bpp)" }, NameRow { 13, "Unknown" }));

TEST(C2dInterface, DrawsAndFailsWithTheLibraryStatus)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    void* surface = nullptr;
    ASSERT_EQ(c2d->createSurface(&surface, 8, 8, 4, nullptr), 0);
    C2dRect rect { 2, 2, 4, 4 };
    EXPECT_EQ(c2d->drawRect(&surface, &rect, 0xFF112233, 255, C2D_ALPHA_BLEND_NONE), 0);
    // The drawing must be finished before the CPU reads the surface through the lock.
    EXPECT_EQ(c2d->finish(), 0);
    void* host = nullptr;
    ASSERT_EQ(c2d->lockSurface(&surface, &host), 0);
    const auto* rows = static_cast<const unsigned char*>(host);
    // Eight pixels of 4 bytes give rows of 32 bytes, so this reads pixel (3, 3), inside the
    // rectangle that covers 2 to 5 both ways. Pixel (0, 0) lies outside and keeps the 0 of a new
    // surface.
    EXPECT_EQ(reinterpret_cast<const GfRgb*>(rows + 32 * 3)[3], 0xFF112233u);
    EXPECT_EQ(reinterpret_cast<const GfRgb*>(rows)[0], 0u);
    EXPECT_EQ(c2d->unlockSurface(&surface), 0);
    EXPECT_EQ(c2d->unlockSurface(&surface), -1); // not locked
    void* none = nullptr;
    EXPECT_EQ(c2d->drawRect(&none, &rect, 0, 255, C2D_ALPHA_BLEND_NONE), C2D_STATUS_INVALID_PARAM);
    EXPECT_EQ(c2d->destroySurface(&surface), 0);
}

} // namespace
