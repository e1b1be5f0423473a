// The telephone event a "^PHN-DTMF," value names.
#include "ui/PanelPhoneCommands.h"

#include <gtest/gtest.h>

namespace {

struct DtmfRow {
    const char* name;
    const char* value;
    int event;
};

class PanelPhoneDtmf : public ::testing::TestWithParam<DtmfRow> { };

TEST_P(PanelPhoneDtmf, Event)
{
    EXPECT_EQ(PanelPhoneCommands::dtmfEvent(GetParam().value), GetParam().event);
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelPhoneDtmf,
    ::testing::Values(DtmfRow { "Digit", "7", 7 }, DtmfRow { "Zero", "0", 0 }, DtmfRow { "Asterisk", "ASTERISK", 10 },
        DtmfRow { "Pound", "POUND", 11 }, DtmfRow { "Flash", "FLASH", 16 }, DtmfRow { "LetterB", "B", 13 },
        DtmfRow { "LetterD", "D", 15 }, DtmfRow { "WordStartingWithA", "Alpha", 12 }),
    [](const ::testing::TestParamInfo<DtmfRow>& i) { return i.param.name; });

} // namespace
