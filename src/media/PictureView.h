// The picture frame: the JPEG files found under the search paths (the USB
// drives' mount points) shown one after the other on a full-screen page of
// its own, "__pictureViewDisplay".
//
// Mode 1 (started by a user) shows the control popup "__pictureViewMenu"
// and changes pictures at once; its interval and sort order are saved when
// it stops. Mode 0 (the idle picture frame) shows no controls, fades each
// picture out and the next one in (steps of 75 ms), and ends when the
// picture is touched. The popup's buttons are channel pushes on port 0
// (1103 to 1109); the viewer answers with feedback and texts on port 0.
//
// Threads: channel pushes come from the event loop, timers from the timer
// threads, starts and stops from the event loop, the command parser, the
// hot-plug watcher, telnet and page flips (a flip away from the display page
// stops the viewer, whose stop flips back to the page it was started from).
// One mutex guards the viewer's fields; the panel's models lock themselves.
// Under the mutex the viewer calls only its own models' states and the
// host's feedback and texts; flips and popups take the panel's locks, which a
// flip holds while it stops the viewer, so they are called with it free.
#pragma once

#include "base/TimerInterface.h"
#include "core/PictureViewInterface.h"
#include "event/Router.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

class Button;
class Page;
class PictureViewHost;
class State;

class PictureView : public TimerInterface, public PictureViewInterface, public Router {
public:
    static constexpr const char* c_displayPage = "__pictureViewDisplay";
    static constexpr const char* c_dummyButton = "__pictureViewDummy";
    static constexpr const char* c_menuPopup = "__pictureViewMenu";
    static constexpr int c_slideTimer = 1;
    static constexpr int c_fadeTimer = 2;
    static constexpr uint32_t c_fadeStepMs = 75;
    static constexpr int c_fadeStep = 14;
    static constexpr uint32_t c_idleExtraMs = 2000;
    static constexpr uint16_t c_frameChannel = 1103;
    static constexpr uint16_t c_stopChannel = 1104;
    static constexpr uint16_t c_sortChannel = 1105;
    static constexpr uint16_t c_previousChannel = 1106;
    static constexpr uint16_t c_pauseChannel = 1107;
    static constexpr uint16_t c_nextChannel = 1108;
    static constexpr uint16_t c_intervalChannel = 1109;
    static constexpr uint16_t c_positionAddress = 1110;
    static constexpr uint16_t c_previewChannel = 1214;
    static constexpr int c_intervalSeconds[] = { 5, 10, 15, 30, 60 };

    enum PlayMode : int { Playing = 0, Paused = 1, Toggle = 2, QuietPause = 3 };

    // Not owned; the host lives longer. Registers its router on port 0.
    PictureView(PictureViewHost& host, TimerManager& timers);
    ~PictureView() override;

    int startPictureView(int mode) override;
    void stopPictureView() override;
    void addSearchPath(const GfString& path, bool flag) override;
    void removeSearchPath(const GfString& path) override;
    void createPictureViewPage(int width, int height) override;
    bool isRunning() override { return m_running.load(); }
    GfString getDisplayPageName() override { return c_displayPage; }

    void timerDone(int id) override;
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    // Scans the search paths afresh; the number of files found.
    int scanSearchPaths();
    std::vector<GfString> files();
    int currentIndex();
    int intervalNumber();
    int sortMode();
    int playMode();
    // The frame button's state (null before createPictureViewPage).
    State* frameState() const { return m_frameState; }

protected:
    // Every timer goes through here (tests watch the periods).
    virtual void armTimer(uint32_t ms, int id) { timerStart(ms, 1, id); }

private:
    void scanDirectory(const GfString& path);
    void reorderFiles();
    // 0 next, 1 previous, anything else the current one.
    void changeFileIndex(int direction);
    void setPlayMode(int mode);
    void setIntervalNumber(int number);
    void stopTimers();
    void setFrameOpacity(int level);
    void showMenu();

    PictureViewHost& m_host;
    std::recursive_mutex m_mutex;
    std::vector<std::pair<GfString, bool>> m_searchPaths;
    std::vector<GfString> m_files;
    int m_index = 0;
    int m_interval = 0;
    int m_fadeLevel = 255;
    bool m_fadingIn = false;
    int m_mode = 0;
    int m_sortMode = 1;
    int m_playMode = Playing;
    std::atomic<bool> m_running { false };
    // Between the checks of a start and its end: a second start is refused.
    bool m_starting = false;
    Button* m_frame = nullptr;
    State* m_frameState = nullptr;
    bool m_routerRegistered = false;
};
