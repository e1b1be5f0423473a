// The face of a popup's view as the popup sees it: on-screen switching, the
// effect flag, the snapshot drawn during effects and drags, and the timeout
// countdown. The popup view implements it beside its ModelView face (the two
// are one object); a popup without a view shows and hides all the same.
#pragma once

class PopupViewInterface {
public:
    virtual ~PopupViewInterface() = default;

    // True when some child's media must first deliver a still picture.
    virtual bool setOnScreen(bool on) = 0;
    virtual bool isOnScreen() const = 0;
    virtual void setEffect(bool on) = 0;
    // Only when there is no snapshot yet; flatten prepares it for copying.
    virtual void createSnapshot(bool flatten) = 0;
    virtual void releaseSnapshot() = 0;
    // The timeout countdown: restart (when on screen) and stop.
    virtual void timerReset() = 0;
    virtual void stopTimer() = 0;
};
