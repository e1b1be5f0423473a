#include "base/UrlRedaction.h"

#include <gtest/gtest.h>

struct RedactionRow {
    const char* name;
    const char* url;
    const char* shown;
};

class UrlRedaction : public testing::TestWithParam<RedactionRow> { };

TEST_P(UrlRedaction, HidesThePasswordOnly)
{
    EXPECT_EQ(std::string(redactUrl(GetParam().url)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(, UrlRedaction,
    testing::Values(RedactionRow { "UserAndPassword", "rtsp://admin:secret@cam/live", "rtsp://admin:***@cam/live" },
        RedactionRow { "UserAlone", "http://viewer@cam:8080/a.mjpg", "http://viewer@cam:8080/a.mjpg" },
        RedactionRow { "NoUserInformation", "udp://239.1.1.1:5700", "udp://239.1.1.1:5700" },
        RedactionRow { "AtInThePathIsNotUserInformation", "http://cam/a@b:c", "http://cam/a@b:c" },
        RedactionRow { "LastAtEndsThePassword", "rtsp://u:p@ss@cam/x", "rtsp://u:***@cam/x" },
        RedactionRow { "NoSchemeUnchanged", "u:p@cam", "u:p@cam" },
        RedactionRow { "PrefixedKeyOfASnapshot", "snapshot-0x1-rtsp://u:p@cam", "snapshot-0x1-rtsp://u:***@cam" },
        RedactionRow { "Empty", "", "" }),
    [](const testing::TestParamInfo<RedactionRow>& info) { return std::string(info.param.name); });
