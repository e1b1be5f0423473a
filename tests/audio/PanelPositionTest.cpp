// The position the audio asks: lowered only on a platform with a position
// sensor whose panel's input says it is not raised; raised while nothing
// answers.
#include "audio/PanelPosition.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class SensorPhal : public FakePhal {
public:
    explicit SensorPhal(bool sensor)
        : m_sensor(sensor)
    {
    }
    bool hasPositionSensor() override { return m_sensor; }

private:
    bool m_sensor;
};

struct PositionRow {
    const char* name;
    bool platform;
    bool sensor;
    // Empty: no query installed.
    std::optional<bool> raised;
    bool lowered;
};

class PanelPositionQuery : public ::testing::TestWithParam<PositionRow> {
protected:
    void TearDown() override
    {
        PanelPosition::setRaisedQuery({});
        PHALKeeper::getInstance()->setPhal(m_previous);
    }

    PHAL* m_previous = PHALKeeper::getInstance()->phal();
};

TEST_P(PanelPositionQuery, LoweredOnlyWhenTheSensorsPanelIsDown)
{
    const PositionRow& row = GetParam();
    SensorPhal phal(row.sensor);
    PHALKeeper::getInstance()->setPhal(row.platform ? &phal : nullptr);
    int asked = 0;
    if (row.raised)
        PanelPosition::setRaisedQuery([&asked, raised = *row.raised] {
            ++asked;
            return raised;
        });
    EXPECT_EQ(PanelPosition::isLowered(), row.lowered);
    // A platform without a sensor has no position to ask for.
    EXPECT_EQ(asked, row.platform && row.sensor && row.raised ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelPositionQuery,
    ::testing::Values(PositionRow { "SensorAndDown", true, true, false, true },
        PositionRow { "SensorAndUp", true, true, true, false },
        PositionRow { "SensorWithoutQueryCountsAsRaised", true, true, std::nullopt, false },
        PositionRow { "NoSensorIsNeverAsked", true, false, false, false },
        PositionRow { "NoPlatformIsNeverAsked", false, true, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
