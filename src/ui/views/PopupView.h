// The view of a Popup: a page view of the popup's own state and children
// (a popup holds no popups), which also runs the popup's timeout (restarted
// by every release of a touch on it, stopped while a finger rests on it) and
// keeps the snapshot, one picture of the whole popup, from which the popup
// is drawn while a show or hide effect or a drag runs.
//
// Threads: drawing on "GraphicDraw" (holding the drawing lock), the popup's
// effect code under the drawing lock makes and releases the snapshot, the
// timeout fires on the slow timer thread. The snapshot is touched only under
// the image mutex, so it is never deleted while it is drawn.
#pragma once

#include "kv/KvLockPtr.h"
#include "ui/panel/PopupTimeout.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupViewInterface.h"

#include <memory>

class GfImage;
class Popup;
struct KvMutex;

class PopupView : public PageView, public PopupViewInterface {
public:
    // timers: the timeout's timer manager.
    explicit PopupView(Popup* popup, TimerManager& timers = programTimers());
    ~PopupView() override;

    // Installs the popup view as the popups' view factory.
    static void install();

    using PageView::draw;
    void draw(GfPainter& painter) override;
    bool setOnScreen(bool on) override;
    bool isOnScreen() const override { return View::isOnScreen(); }
    void setEffect(bool effect) override { PageView::setEffect(effect); }
    void userActivity(Event* event) override;
    void findTarget(const GfPoint& p, View** target, View** handler) override;
    bool findScrollTarget(View** target) override;
    bool isModal() const;
    void timerReset() override { m_timeout.timerReset(); }
    void stopTimer() override { m_timeout.stopTimer(); }
    PopupTimeout& getTimeout() { return m_timeout; }
    void createSnapshot(bool flatten) override;
    void releaseSnapshot() override;
    bool hasSnapshot();

    void takeImageMutex();
    void giveImageMutex();

private:
    Popup* m_popup;
    std::unique_ptr<GfImage> m_snapshot;
    KvMutexPtr m_imageMutex;
    PopupTimeout m_timeout;
};
