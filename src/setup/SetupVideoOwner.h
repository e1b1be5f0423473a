// What the video input pages need of the setup pages that own them: port-0
// commands, feedback and levels, pages and popups, the held-button repeat and
// the commit timer (timer 4), and the platform's video inputs. A platform
// with video inputs answers through its setup object; tests record the calls.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class PHALVideoRGB;

class SetupVideoOwner {
public:
    static constexpr int c_commitTimerId = 4;

    virtual ~SetupVideoOwner() = default;

    virtual void command(const GfString& text) = 0;
    virtual void setChannel(uint16_t channel, int state) = 0;
    virtual void sendLevel(uint16_t level, uint8_t value) = 0;
    virtual void attachPopup(const GfString& popup, const GfString& page) = 0;
    // From the current page.
    virtual void detachPopup(const GfString& popup) = 0;
    virtual GfString currentPageName() = 0;
    virtual void flipToPage(const GfString& page, bool flag) = 0;
    virtual void updateVideoWindows(bool force) = 0;
    virtual void endSetup() = 0;

    // The press steps once at once (checkRepeatKey with a count of 0); each
    // repeat tick raises the count, then steps.
    virtual void startRepeat(uint16_t channel) = 0;
    virtual void stopRepeat() = 0;
    virtual uint32_t repeatCount() = 0;

    virtual bool commitTimerRunning() = 0;
    virtual void startCommitTimer(uint32_t periodMs) = 0;
    virtual void stopCommitTimer() = 0;

    // The platform's (PHAL); null when it has none.
    virtual PHALVideoRGB* video() = 0;
    virtual bool supportsVideoRgb() = 0;
    virtual int videoInputCount() = 0;
    virtual GfString videoInputName(int index) = 0;
};
