// The user agent's ring hooks over a recording sound manager and the stack's
// timer list on a driven clock.
#include "sip/SipCallHooks.h"
#include "SipServiceSlots.h"
#include "core/SoundManagerInterface.h"
#include "sip/ztapp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingSound : public SoundManagerInterface {
public:
    // Only records the path and leaves playing unchanged, so a test decides by itself whether a
    // sound counts as still playing.
    int playSound(const GfString& path) override
    {
        played.emplace_back(path.c_str());
        return 1;
    }
    int getPlayingSoundId() override { return playing; }

    std::vector<std::string> played;
    int playing = 0;
};

// Time moves only when a test adds to this, so the replays are checked without waiting.
uint32_t s_now = 1000;

uint32_t drivenClock()
{
    return s_now;
}

class SipRingHooks : public SysRootTest {
protected:
    void SetUp() override
    {
        ztsip_module_init();
        ztsip_tmr_set_clock(drivenClock);
        slots.sound = &sound;
        // The hooks are installed after the clock is driven and the recorder is in its slot, since
        // starting a ring uses both.
        SipCallHooks::install(slots.services());
    }
    void TearDown() override
    {
        // The dialog may still own a ring timer, so the ringer stops while the hooks and the
        // driven clock are in place.
        ztapp_ringer_stop(&dialog);
        ztapp_set_hooks(nullptr);
        ztsip_tmr_set_clock(nullptr);
    }

    RecordingSound sound;
    // The hooks' own: the application's registry holds no sound manager.
    SipServiceSlots slots;
    ztsip_dialog dialog {};
};

} // namespace

TEST_F(SipRingHooks, ARingStartsOverAPlayingSoundAndItsReplaysWaitForIt)
{
    sound.playing = 7; // a button's sound
    ztapp_ringer_start(&dialog, 1);
    ASSERT_EQ(sound.played.size(), 1u) << "the ringback starts at once";
    EXPECT_NE(sound.played[0].find("ringback.wav"), std::string::npos) << sound.played[0];

    // One full period makes the replay due; ztsip_tmr_expiry then runs it on this thread.
    s_now += c_ztappRingPeriodMs;
    ztsip_tmr_expiry();
    EXPECT_EQ(sound.played.size(), 1u) << "the replay leaves the playing sound alone";
    ASSERT_NE(dialog.ring_timer, nullptr) << "and the ring goes on";

    sound.playing = 0;
    // The timer was armed again by the skipped replay, so one more period is enough.
    s_now += c_ztappRingPeriodMs;
    ztsip_tmr_expiry();
    EXPECT_EQ(sound.played.size(), 2u) << "nothing plays: the ringback again";
}
