// Border and border-style records as the drawing-resource reader fills them,
// and the rules by which the border manager registers them.
#include "resources/BorderManager.h"

#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Goes through setParameter instead of writing the fields, so the names and files meet the same
// text handling that the record tests below pin. The result is a unique_ptr because addBorder
// takes the record over, whether it keeps it or refuses it.
std::unique_ptr<BorderEntry> border(const char* name, const char* base = "")
{
    auto entry = std::make_unique<BorderEntry>();
    entry->setParameter(BorderEntry::NameId, name, nullptr);
    entry->setParameter(BorderEntry::BaseFileId, base, nullptr);
    return entry;
}

// The numbers skip the text parsing of P6EquivId and go straight into addP6Equiv. With the default
// empty list the style has a name but answers to no number.
std::unique_ptr<BorderStyle> style(const char* name, std::initializer_list<std::uint32_t> p6 = {})
{
    auto entry = std::make_unique<BorderStyle>();
    entry->setParameter(BorderStyle::NameId, name, nullptr);
    for (std::uint32_t number : p6)
        entry->addP6Equiv(number);
    return entry;
}

// Which element of a draw file fills which field is the reader's, pinned
// through the format's own element names in the draw file's test; here what
// a record does with the text it is handed.
TEST(BorderEntryRecord, ANumberTakesItsLeadingDigitsAndTheLastNameStays)
{
    BorderEntry entry;
    EXPECT_TRUE(entry.m_name.empty());
    EXPECT_EQ(entry.m_incHeight, 0u);
    struct Row {
        const char* text;
        std::uint32_t value;
    };
    // The field is set to 99 before each row, so a result of 0 must have been written by the row
    // itself. "12px" gives 12 because parsing ends at the first non-digit; "-3", empty and null
    // text have no leading digit and store 0 instead of keeping 99. The call still answers true
    // for them.
    for (Row r : { Row { "12", 12 }, Row { "12px", 12 }, Row { "-3", 0 }, Row { "", 0 }, Row { nullptr, 0 } }) {
        SCOPED_TRACE(r.text ? r.text : "(none)");
        entry.setParameter(BorderEntry::FillLeftId, "99", nullptr);
        EXPECT_TRUE(entry.setParameter(BorderEntry::FillLeftId, r.text, nullptr));
        EXPECT_EQ(entry.m_fillLeft, r.value);
    }
    entry.setParameter(BorderEntry::NameId, "First", nullptr);
    entry.setParameter(BorderEntry::NameId, "Last", nullptr);
    EXPECT_EQ(entry.m_name, "Last");

    // Ids outside the record are taken and change nothing.
    entry.setParameter(BorderEntry::MultiColorId, "4", nullptr);
    // Both numbers are non-zero, so a stray write by one of the foreign ids below would show up as
    // 99 in place of 4 or 5.
    entry.setParameter(BorderEntry::IncHeightId, "5", nullptr);
    for (int id : { 0, 1, BorderEntry::IncHeightId + 1 })
        EXPECT_TRUE(entry.setParameter(id, "99", nullptr)) << id;
    EXPECT_EQ(entry.m_name, "Last");
    EXPECT_TRUE(entry.m_baseFile.empty());
    EXPECT_EQ(entry.m_multiColor, 4u);
    // Still 0 from the null row, the last one to write this field.
    EXPECT_EQ(entry.m_fillLeft, 0u);
    EXPECT_EQ(entry.m_incHeight, 5u);
}

TEST(BorderStyleRecord, OnOffAndTheFirstTenP6Numbers)
{
    BorderStyle entry;
    // Asked before any number is added: a fresh record must not answer to 0 through slots that are
    // not yet in use.
    EXPECT_FALSE(entry.hasP6Equiv(0));
    EXPECT_TRUE(entry.setParameter(BorderStyle::NameId, "Bevel", nullptr));
    entry.setParameter(BorderStyle::OnId, "Bevel Inset", nullptr);
    entry.setParameter(BorderStyle::OffId, "Bevel Raised", nullptr);
    // Twelve numbers for a record that keeps ten. 11 and 12 are dropped and do not push out
    // earlier ones, so 1 and 10 are still found afterwards.
    for (int number = 1; number <= 12; ++number)
        entry.setParameter(BorderStyle::P6EquivId, std::to_string(number).c_str(), nullptr);
    // An id the style does not know also answers true and leaves the three texts as they were.
    EXPECT_TRUE(entry.setParameter(7, "x", nullptr));
    EXPECT_EQ(entry.m_name, "Bevel");
    EXPECT_EQ(entry.m_on, "Bevel Inset");
    EXPECT_EQ(entry.m_off, "Bevel Raised");
    EXPECT_EQ(entry.p6Count(), 10u);
    EXPECT_TRUE(entry.hasP6Equiv(1));
    EXPECT_TRUE(entry.hasP6Equiv(10));
    EXPECT_FALSE(entry.hasP6Equiv(11));
    EXPECT_FALSE(entry.hasP6Equiv(12));
}

TEST(BorderRegistry, FirstRecordOfANameStaysAndRefusedOnesAreFreed)
{
    BorderManager manager;
    // Null and a record with an empty name are refused with false, and neither counts: after the
    // next two calls the count is 1.
    EXPECT_FALSE(manager.addBorder(nullptr));
    EXPECT_FALSE(manager.addBorder(border("", "nameless")));
    EXPECT_TRUE(manager.addBorder(border("Frame", "first")));
    EXPECT_FALSE(manager.addBorder(border("Frame", "second"))); // freed here; ASan's leak check would see it
    EXPECT_EQ(manager.borderCount(), 1u);
    ASSERT_NE(manager.getBorder(GfString("Frame")), nullptr);
    // The base file tells the two records named Frame apart, so this shows which of them was kept.
    EXPECT_EQ(manager.getBorder(GfString("Frame"))->m_baseFile, "first");
    EXPECT_EQ(manager.getBorder(GfString("frame")), nullptr); // case matters
    EXPECT_EQ(manager.getBorder(GfString()), nullptr);

    EXPECT_TRUE(manager.addBorderStyle(style("Bevel", { 3 })));
    EXPECT_FALSE(manager.addBorderStyle(style("Bevel", { 4 })));
    EXPECT_FALSE(manager.addBorderStyle(style("")));
    EXPECT_EQ(manager.styleCount(), 1u);
    // Only the first Bevel carries 3, the refused one carried 4.
    EXPECT_TRUE(manager.getBorderStyle(GfString("Bevel"))->hasP6Equiv(3));
    // Borders and styles are held apart and each has its own clear; both calls are needed to empty
    // the manager.
    manager.clearBorders();
    manager.clearBorderStyles();
    EXPECT_EQ(manager.getBorder(GfString("Frame")), nullptr);
    EXPECT_EQ(manager.styleCount(), 0u);
}

TEST(BorderRegistry, StyleLookupsLogTheirMisses)
{
    // The misses are written to the border log, which has to be enabled before the lookups for the
    // collector to have lines to count.
    Logger::Instance()->Enable("border");
    LineCollector log;
    BorderManager manager;
    // Zulu and Alpha both carry 7 and Zulu is registered first, so the answer below cannot come
    // from the order of registration.
    manager.addBorderStyle(style("Zulu", { 7 }));
    manager.addBorderStyle(style("Alpha", { 7, 8 }));
    manager.addBorderStyle(style("Mike", { 9 }));
    EXPECT_EQ(manager.getP6Equiv(7)->m_name, "Alpha"); // the name that sorts first
    EXPECT_EQ(manager.getP6Equiv(9)->m_name, "Mike");
    EXPECT_EQ(manager.getP6Equiv(5), nullptr);
    EXPECT_EQ(log.with("BorderManager::getP6Equiv No Match Number=5").size(), 1u);
    EXPECT_EQ(manager.getBorderStyle(GfString("alpha")), nullptr);
    EXPECT_EQ(manager.getBorderStyle(GfString()), nullptr);
    EXPECT_EQ(log.with("BorderManager::getBorderStyle No Match Name=alpha").size(), 1u);
    // The search text is also the start of the line for "alpha", so the count of 2 is that line
    // plus the one for the empty name.
    EXPECT_EQ(log.with("BorderManager::getBorderStyle No Match Name=").size(), 2u);
    // The Logger is one instance for the whole process, so the level is set again here and does
    // not stay as Enable left it for later tests.
    kvLogSetLevel(kvLogGetLogger("zev.border"), 2);
}

// One call of getScaledBorder. The scale is fixed point with 256 as 1.0, so 384 is 1.5.
// "registered" lists the borders the manager knows, and "logged" tells whether exactly one line
// about a failed scaling is expected or none.
struct ScaledCase {
    const char* rowName;
    GfFixed scale;
    const char* name;
    std::vector<const char*> registered;
    const char* expected;
    bool logged;
};

class BorderScaled : public ::testing::TestWithParam<ScaledCase> { };

TEST_P(BorderScaled, PicksTheVariant)
{
    const ScaledCase& row = GetParam();
    Logger::Instance()->Enable("border");
    LineCollector log;
    BorderManager manager;
    for (const char* name : row.registered)
        manager.addBorder(border(name));
    GfString name(row.name);
    // The answer is always a name: when no variant fits, it is the name passed in, so a caller
    // gets no separate sign of failure except the log line.
    EXPECT_EQ(manager.getScaledBorder(row.scale, name), row.expected);
    EXPECT_EQ(log.with("BorderManager::getScaledBorder Unable to scale border [" + std::string(name) + "]").size(),
        row.logged ? 1u : 0u);
    kvLogSetLevel(kvLogGetLogger("zev.border"), 2);
}

// The scale is rounded to whole steps and each step adds ten to the final number. For "Frame 25"
// at 512 that is two steps: 45 is tried first, then 35. At 368 (1.4375) there is one step, at 102
// (about 0.4) none, which leaves the number itself written without leading zeros, so "Frame 015"
// finds "Frame 15". A name whose digits do not follow a blank or tab is returned without a log
// line, since it was never a candidate for scaling.
INSTANTIATE_TEST_SUITE_P(Borders, BorderScaled,
    ::testing::Values(ScaledCase { "double_takes_the_highest_variant", 512, "Frame 25", { "Frame 35", "Frame 45" },
                          "Frame 45", false },
        ScaledCase { "double_steps_down_by_ten", 512, "Frame 25", { "Frame 35" }, "Frame 35", false },
        ScaledCase {
            "double_without_variant_logs_once", 512, "Frame 25", { "Frame 25", "Frame 55" }, "Frame 25", true },
        ScaledCase { "one_and_a_half_rounds_up", 384, "Frame 5", { "Frame 25", "Frame 35" }, "Frame 25", false },
        ScaledCase { "one_point_four_four_rounds_down", 368, "Frame 5", { "Frame 15", "Frame 25" }, "Frame 15", false },
        ScaledCase { "a_half_rounds_up_to_one", 128, "Frame 5", { "Frame 15", "Frame 25" }, "Frame 15", false },
        ScaledCase { "zero_point_four_tries_the_normalised_name", 102, "Frame 015", { "Frame 15", "Frame 25" },
            "Frame 15", false },
        ScaledCase { "zero_point_four_without_it_logs", 102, "Frame 015", { "Frame 25" }, "Frame 015", true },
        ScaledCase { "variants_in_plain_decimal_only", 512, "Frame 5", { "Frame 015", "Frame 25x" }, "Frame 5", true },
        ScaledCase { "tab_before_the_digits", 512, "Frame\t5", { "Frame\t15" }, "Frame\t15", false },
        ScaledCase { "digits_after_a_letter_stay", 512, "Frame25", { "Frame35" }, "Frame25", false },
        ScaledCase { "digits_after_a_sign_stay", 512, "Frame -25", { "Frame -35" }, "Frame -25", false },
        ScaledCase { "only_digits_stay", 512, "25", { "35" }, "25", false },
        ScaledCase { "no_final_digit_stays", 512, "Frame 25a", { "Frame 35a" }, "Frame 25a", false },
        ScaledCase { "empty_name_stays", 512, "", { "Frame 35" }, "", false },
        ScaledCase { "long_digit_run_does_not_overflow", 512, "Frame 184467440737095516170000000000025", { "Frame 35" },
            "Frame 184467440737095516170000000000025", true },
        ScaledCase { "leading_zeros_do_not_count_as_length", 102, "Frame 0000000000000000000000000015", { "Frame 15" },
            "Frame 15", false },
        ScaledCase { "huge_scale_takes_the_highest_variant", 0x7FFFFFFF, "Frame 25", { "Frame 35", "Frame 95" },
            "Frame 95", false },
        ScaledCase { "negative_scale_stays", -512, "Frame 25", { "Frame 15", "Frame 25" }, "Frame 25", true }),
    [](const ::testing::TestParamInfo<ScaledCase>& info) { return std::string(info.param.rowName); });

} // namespace
