// The face of a popup's view as the popup sees it: on-screen switching, the
// effect flag, the snapshot drawn during effects and drags, and the timeout
// countdown. The popup view implements it; the defaults do nothing, so a
// popup without a view shows and hides all the same.
#pragma once

#include "ui/ModelView.h"

#include <atomic>

class PopupViewInterface : public ModelView {
public:
    // True when some child's media must first deliver a still picture.
    virtual bool setOnScreen(bool on)
    {
        m_onScreen.store(on);
        return false;
    }
    bool isOnScreen() const override { return m_onScreen.load(); }
    virtual void setEffect(bool on) { (void)on; }
    // Only when there is no snapshot yet; flatten prepares it for copying.
    virtual void createSnapshot(bool flatten) { (void)flatten; }
    virtual void releaseSnapshot() { }
    // The timeout countdown: restart (when on screen) and stop.
    virtual void timerReset() { }
    virtual void stopTimer() { }

private:
    std::atomic<bool> m_onScreen{false};
};
