/*
 * Runs a full-screen slide show of the JPEG files found below a list of search paths.
 * createPictureViewPage must come before startPictureView, which scans the paths, orders the
 * files, shows the first and arms the slide timer. From then on timerDone moves the show along and
 * channelInput handles touches and menu buttons, until stopPictureView. The file list, index, play
 * mode and fade state are shared under m_mutex, which some methods lock again while their caller
 * holds it, so it has to be recursive. Page flips and popups are called with it free.
 */
#include "media/PictureView.h"

#include "base/Logger.h"
#include "kv/kvDir.h"
#include "kv/kvSysRoot.h"
#include "media/PictureViewHost.h"
#include "resources/PaletteData.h"
#include "settings/LocalInfo.h"
#include "ui/panel/Page.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

GfString lowered(const GfString& text)
{
    GfString out(text);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

GfString fileName(const GfString& path)
{
    const size_t slash = path.rfind('/');
    return slash == GfString::npos ? path : path.substr(slash + 1);
}

bool isPicture(const GfString& path)
{
    // The last dot of the whole path is used, which still works when only a directory has one:
    // "/a.jpg/readme" yields ".jpg/readme" and is no match, while "/a/IMG.JPG" yields ".jpg" and
    // is.
    const size_t dot = path.rfind('.');
    if (dot == GfString::npos)
        return false;
    const GfString extension = lowered(path.substr(dot));
    return extension == ".jpg" || extension == ".jpeg";
}

// A full-screen button named name, with one state.
void setUp(Button& model, const char* name, int width, int height)
{
    model.setParameterNoScale(Model::Name, name, nullptr);
    model.setParameterNoScale(Model::Left, "0", nullptr);
    model.setParameterNoScale(Model::Top, "0", nullptr);
    model.setParameterNoScale(Model::Width, std::to_string(width).c_str(), nullptr);
    model.setParameterNoScale(Model::Height, std::to_string(height).c_str(), nullptr);
    model.addState(std::make_unique<State>(&model), 0);
}

// State 0 current, opaque and black.
void paint(Model& model)
{
    // State 0 is used without a check, so it must have been added before, by setUp for the buttons
    // and by addState for the page.
    model.setCurrentState(0);
    State* state = model.getState(0);
    state->setOpacity(255);
    state->setFillColor(PaletteData::getInstance()->getColorByName("Black"));
}

} // namespace

PictureView::PictureView(PictureViewHost& host, TimerManager& timers)
    : TimerInterface(timers)
    , m_host(host)
{
    Logger::Instance()->Print("PictureView::PictureView");
    m_host.registerRouter(this);
    m_routerRegistered = true;
}

PictureView::~PictureView()
{
    // The show is ended first, while the object is still whole and registered, since stopping
    // saves settings and calls back into the host. The timers and the registration go after that.
    stopPictureView();
    timerStopAll();
    if (m_routerRegistered)
        m_host.unregisterRouter(this);
}

void PictureView::addSearchPath(const GfString& path, bool flag)
{
    // The directory is opened only to prove that it exists; a path that cannot be opened is logged
    // and left out. Duplicates are not looked for, so a path added twice is scanned twice.
    KvDirHandle dir;
    if (kvDirOpen(path.c_str(), &dir) != 0) {
        Logger::Instance()->Print("PictureView::addSearchPath failed to add %s to the path list.", path.c_str());
        return;
    }
    kvDirClose(&dir);
    Logger::Instance()->Print("PictureView::addSearchPath adding %s to the path list.", path.c_str());
    std::lock_guard lock(m_mutex);
    m_searchPaths.emplace_back(path, flag);
}

void PictureView::removeSearchPath(const GfString& path)
{
    std::lock_guard lock(m_mutex);
    // Only the first match is erased, and the return follows at once because erasing invalidates
    // the iterator.
    for (auto it = m_searchPaths.begin(); it != m_searchPaths.end(); ++it) {
        if (it->first == path) {
            Logger::Instance()->Print("PictureView::removeSearchPath removing %s", path.c_str());
            m_searchPaths.erase(it);
            return;
        }
    }
}

void PictureView::createPictureViewPage(int width, int height)
{
    Logger::Instance()->Print("PictureView::createPictureViewPage");
    auto page = std::make_unique<Page>();
    page->setParameterNoScale(Page::PageName, c_displayPage, nullptr);
    page->setParameterNoScale(Page::PageWidth, std::to_string(width).c_str(), nullptr);
    page->setParameterNoScale(Page::PageHeight, std::to_string(height).c_str(), nullptr);
    page->addState(std::make_unique<State>(page.get()), 0);
    // The dummy lies under the frame; the frame takes the touches.
    std::vector<std::unique_ptr<Button>> buttons;
    auto* dummy = buttons.emplace_back(std::make_unique<Button>(page.get())).get();
    setUp(*dummy, c_dummyButton, width, height);
    page->addExtraButton(dummy);
    auto* frame = buttons.emplace_back(std::make_unique<Button>(page.get())).get();
    setUp(*frame, c_displayPage, width, height);
    // Port 0 and c_frameChannel are what channelInput recognises as a touch on the picture.
    frame->setParameterNoScale(Model::ChannelPort, "0", nullptr);
    frame->setParameterNoScale(Model::ChannelCode, std::to_string(c_frameChannel).c_str(), nullptr);
    page->addExtraButton(frame);
    paint(*frame);
    paint(*dummy);
    paint(*page);
    {
        // These are plain pointers into objects that the host owns after addPage below. They hold
        // only as long as the host keeps the page and its buttons. A non-null m_frame is also what
        // allows startPictureView to go ahead.
        std::lock_guard lock(m_mutex);
        m_frame = frame;
        m_frameState = frame->getState(0);
    }
    m_host.addPage(std::move(page), std::move(buttons));
    m_host.placePopupAtBottom(c_menuPopup, width, height);
    m_host.setChannel(c_previewChannel, LocalInfo::getInstance()->get(&LocalRecord::picViewPreviewEnable) != 0);
}

// Replaces the file list with a fresh scan and returns its size. startPictureView calls this with
// m_mutex already held, so the lock here is a second one by the same thread.
int PictureView::scanSearchPaths()
{
    Logger* log = Logger::Instance();
    log->Print("PictureView::scanSearchPaths START");
    std::lock_guard lock(m_mutex);
    if (!m_files.empty()) {
        log->Print("PictureView::scanSearchPaths deleting %d elements from list.", static_cast<int>(m_files.size()));
        m_files.clear();
    }
    for (const auto& [path, flag] : m_searchPaths) {
        (void)flag;
        log->Print("PictureView::scanSearchPaths scanning %s...", path.c_str());
        scanDirectory(path);
    }
    log->Print("PictureView::scanSearchPaths END");
    return static_cast<int>(m_files.size());
}

// Adds the pictures of one directory and, by recursion, of those below it, in the order they are
// read. A directory that cannot be opened adds nothing. Each level keeps its handle open during
// the descent. The caller holds m_mutex.
void PictureView::scanDirectory(const GfString& path)
{
    KvDirHandle dir;
    if (kvDirOpen(path.c_str(), &dir) != 0)
        return;
    KvDirEntry entry;
    for (;;) {
        // Reset for each entry, so that the kind of the previous one cannot carry over.
        entry.kind = c_kvDirKindUnknown;
        if (kvDirRead(&dir, &entry) != 0)
            break;
        const GfString full = path + "/" + entry.name;
        // Symbolic links report their own kind, so a link cannot lead the
        // descent round in a circle.
        if (entry.kind == c_kvDirKindDirectory) {
            // Skips hidden directories and also "." and "..", which would otherwise send the
            // recursion round for ever. A directory named "x.jpg" is descended into and not listed
            // as a picture.
            if (entry.name[0] != '.')
                scanDirectory(full);
        } else if (isPicture(full)) {
            m_files.push_back(full);
        }
    }
    kvDirClose(&dir);
}

// Puts the list in show order and returns to its start; the caller holds m_mutex and shows the
// picture afterwards with changeFileIndex(-1).
void PictureView::reorderFiles()
{
    if (m_sortMode == 0) {
        Logger::Instance()->Print("PictureView::reorderFiles randomizing...");
        // Each element from the second on is swapped with a random one at or before its own place.
        // Lists of no or one file pass through unchanged.
        for (size_t i = 1; i < m_files.size(); ++i)
            std::swap(m_files[i], m_files[static_cast<size_t>(std::rand()) % (i + 1)]);
    } else {
        Logger::Instance()->Print("PictureView::reorderFiles sorting...");
        // Compares names without directory or case, so "/b/ant.jpg" comes before "/a/Zoo.jpg".
        // Equal names from different directories keep their scan order.
        std::stable_sort(m_files.begin(), m_files.end(),
            [](const GfString& a, const GfString& b) { return lowered(fileName(a)) < lowered(fileName(b)); });
    }
    m_index = 0;
}

int PictureView::startPictureView(int mode)
{
    Logger* log = Logger::Instance();
    log->Print("PictureView::startPictureView mode=%d", mode);
    const LocalRecord settings = LocalInfo::getInstance()->snapshot();
    {
        std::unique_lock lock(m_mutex);
        if (m_frame == nullptr) {
            log->Print("PictureView::startPictureView() FAILED! No picture frame button created yet.");
            return 1;
        }
        // This check has to precede the scan, which empties m_files and would take the list away
        // from a running show.
        if (m_running || m_starting) {
            log->Print("PictureView::startPictureView() FAILED! PictureView is already running.");
            return 1;
        }
        if (scanSearchPaths() == 0) {
            log->Print("PictureView::startPictureView() FAILED! No files to display.");
            return 1;
        }
        // Only a start that goes ahead takes the saved choices: a refused one
        // must leave a running show's interval and order alone.
        m_interval = settings.picViewSpeed < std::size(c_intervalSeconds) ? settings.picViewSpeed : 0;
        m_sortMode = settings.picViewSort ? 1 : 0;
        // Holds off a second start while the mutex is free below. m_running stays false until the
        // end, so timer ticks and channel input are ignored until the show is fully set up.
        m_starting = true;
        m_mode = mode;
        setIntervalNumber(m_interval);
    }
    // The panel's page flips and popups take the panel's locks, and a flip
    // may stop this viewer: they are called with the viewer's mutex free.
    if (mode == 1)
        m_host.noteUserActivity();
    m_host.setChannel(c_sortChannel, settings.picViewSort);
    m_host.flipToPage(c_displayPage);
    {
        std::unique_lock lock(m_mutex);
        reorderFiles();
        m_frameState->setScaleBitmap(true);
        m_frameState->setScaleX(false);
        m_frameState->setScaleY(false);
        setFrameOpacity(255);
        m_fadeLevel = 255;
        m_fadingIn = false;
        // The direction -1 moves nothing: it shows the file at index 0, where reorderFiles left
        // off. Playing then arms the first slide timer.
        changeFileIndex(-1);
        setPlayMode(Playing);
    }
    m_host.clearAllPopups(c_displayPage);
    if (mode == 1)
        showMenu();
    std::unique_lock lock(m_mutex);
    m_starting = false;
    m_running = true;
    return 0;
}

void PictureView::stopPictureView()
{
    bool saveSettings = false;
    {
        std::unique_lock lock(m_mutex);
        if (!m_running) {
            Logger::Instance()->Print("PictureView::stopPictureView -- not running.");
            return;
        }
        Logger::Instance()->Print("PictureView::stopPictureView -- stopping.");
        // Cleared under the mutex before anything else, so a timer tick or button press that is
        // waiting for the mutex finds the show ended and returns. It also makes a second stop, for
        // instance one caused by the page flip below, return early.
        m_running = false;
        m_index = 0;
        // Only mode 1, the one with the menu, saves the interval and order, since the user may
        // have changed them there.
        if (m_mode == 1) {
            LocalInfo* settings = LocalInfo::getInstance();
            settings->setPicViewSpeed(static_cast<uint16_t>(m_interval));
            settings->setPicViewSort(m_sortMode != 0);
            saveSettings = true;
        }
        stopTimers();
    }
    // The file is written after the mutex is released, so timers and getters do not wait for the
    // disk.
    if (saveSettings)
        LocalInfo::getInstance()->updateLocalFile();
    m_host.detachPopup(c_menuPopup, c_displayPage);
    m_host.flipToPage(GfString());
}

void PictureView::showMenu()
{
    m_host.attachPopup(c_menuPopup, c_displayPage);
}

void PictureView::stopTimers()
{
    timerStop(c_slideTimer);
    timerStop(c_fadeTimer);
}

void PictureView::setFrameOpacity(int level)
{
    // The clamp comes before the cast, which would otherwise wrap: -5 would turn into 251, almost
    // opaque.
    if (m_frameState != nullptr)
        m_frameState->setOpacity(static_cast<uint8_t>(std::clamp(level, 0, 255)));
}

void PictureView::changeFileIndex(int direction)
{
    if (m_files.empty())
        return;
    const int count = static_cast<int>(m_files.size());
    // Direction 0 goes forward, 1 goes back, and other values stay in place and show the file
    // again. Both ends wrap: with 5 files, forward from index 4 gives 0 and back from 0 gives 4.
    if (direction == 0)
        m_index = m_index + 1 >= count ? 0 : m_index + 1;
    else if (direction == 1)
        m_index = m_index <= 0 ? count - 1 : m_index - 1;
    m_index = std::clamp(m_index, 0, count - 1);
    const GfString& file = m_files[static_cast<size_t>(m_index)];
    Logger::Instance()->Print("PictureView::changeFileIndex to file %s", file.c_str());
    // The scan names system paths; the image loader opens real ones.
    m_frameState->setBitmap(GfString(kvSysPath(std::string_view(file)).c_str()), false);
    // The position is shown counting from one: index 0 of 12 files reads "1 of 12".
    m_host.command(GfString("^TXT-") + std::to_string(c_positionAddress).c_str() + ",0,"
        + std::to_string(m_index + 1).c_str() + " of " + std::to_string(count).c_str());
}

void PictureView::setIntervalNumber(int number)
{
    // Numbers outside the table fall back to 0, so m_interval can index c_intervalSeconds without
    // a further check. A timer already running keeps its old length; the new one counts from the
    // next arming.
    m_interval = number >= 0 && number < static_cast<int>(std::size(c_intervalSeconds)) ? number : 0;
    m_host.command(GfString("^TXT-") + std::to_string(c_intervalChannel).c_str() + ",0,"
        + std::to_string(c_intervalSeconds[m_interval]).c_str() + " sec");
}

void PictureView::setPlayMode(int mode)
{
    switch (mode) {
    case Toggle:
        // Toggle resolves to Playing or Paused and calls itself once with that.
        setPlayMode(m_playMode == Paused ? Playing : Paused);
        return;
    case Paused:
    case QuietPause:
        stopTimers();
        m_playMode = Paused;
        // QuietPause stops the timers and records Paused as well, but leaves the pause button's
        // channel alone, so the button does not flicker during a short stop.
        if (mode == Paused)
            m_host.setChannel(c_pauseChannel, true);
        return;
    case Playing:
        armTimer(static_cast<uint32_t>(c_intervalSeconds[m_interval]) * 1000, c_slideTimer);
        m_playMode = Playing;
        m_host.setChannel(c_pauseChannel, false);
        return;
    default:
        Logger::Instance()->Print(" PictureView::setPlayMode not valid mode.");
        // A rejected mode changes nothing; the button is set again to match the actual play mode.
        m_host.setChannel(c_pauseChannel, m_playMode == Paused);
        return;
    }
}

// Drives the show one tick at a time. In mode 0 the slide timer starts a fade out, the picture
// changes when it is dark, a fade in follows, and the slide timer is armed again. Other modes
// change the picture at once. Each slide or fade tick arms its successor, so a branch that failed
// to do so would halt the show.
void PictureView::timerDone(int id)
{
    std::unique_lock lock(m_mutex);
    if (!m_running || m_frame == nullptr)
        return;
    const uint32_t intervalMs = static_cast<uint32_t>(c_intervalSeconds[m_interval]) * 1000;
    if (id == c_slideTimer) {
        if (m_mode == 0) {
            Logger::Instance()->Print("PictureView::timerDone start fade OUT");
            m_fadingIn = false;
            armTimer(c_fadeStepMs, c_fadeTimer);
        } else {
            changeFileIndex(0);
            armTimer(intervalMs, c_slideTimer);
        }
        return;
    }
    if (id != c_fadeTimer)
        return;
    if (m_fadingIn) {
        m_fadeLevel += c_fadeStep;
        // The last step may pass 255, so the level is set to exactly 255, from which the next fade
        // out starts. The slide timer then runs for the interval plus c_idleExtraMs.
        if (m_fadeLevel > 254) {
            m_fadeLevel = 255;
            setFrameOpacity(255);
            m_fadingIn = false;
            armTimer(intervalMs + c_idleExtraMs, c_slideTimer);
            return;
        }
    } else {
        m_fadeLevel -= c_fadeStep;
        if (m_fadeLevel <= 0) {
            Logger::Instance()->Print("PictureView::timerDone start fade IN");
            // The picture is swapped only at opacity 0, which hides the change.
            setFrameOpacity(0);
            changeFileIndex(0);
            m_fadingIn = true;
            armTimer(c_fadeStepMs, c_fadeTimer);
            return;
        }
    }
    armTimer(c_fadeStepMs, c_fadeTimer);
    setFrameOpacity(m_fadeLevel);
}

void PictureView::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    // Accepts presses only, as state 0 is a release. The range test relies on c_frameChannel being
    // the lowest and c_intervalChannel the highest of the viewer's channels.
    if (port != 0 || state == 0 || channel < c_frameChannel || channel > c_intervalChannel)
        return;
    if (channel == c_frameChannel || channel == c_stopChannel) {
        bool stop = channel == c_stopChannel;
        {
            std::unique_lock lock(m_mutex);
            if (!m_running)
                return;
            // In mode 1 a touch on the picture opens the menu; in other modes it ends the show, as
            // the stop button does in each mode.
            stop = stop || m_mode != 1;
        }
        // The popups take the panel's locks, which a flip holds while it
        // stops this viewer.
        if (stop)
            stopPictureView();
        else
            showMenu();
        return;
    }
    std::unique_lock lock(m_mutex);
    if (!m_running)
        return;
    switch (channel) {
    case c_sortChannel:
        m_sortMode = m_sortMode == 0 ? 1 : 0;
        m_host.setChannel(c_sortChannel, m_sortMode != 0);
        // A new order starts again from the first file, which is shown at once. The choice reaches
        // the saved settings only when the show stops.
        reorderFiles();
        changeFileIndex(-1);
        break;
    case c_previousChannel:
    case c_nextChannel: {
        // The play mode is remembered because QuietPause overwrites it. Restoring it arms a full
        // interval for the new picture if the show was playing, and leaves it still if it was
        // paused.
        const int remembered = m_playMode;
        setPlayMode(QuietPause);
        changeFileIndex(channel == c_previousChannel ? 1 : 0);
        setPlayMode(remembered);
        break;
    }
    case c_pauseChannel:
        setPlayMode(Toggle);
        break;
    case c_intervalChannel:
        // Steps through numbers 0 to 4 and back to 0.
        setIntervalNumber(m_interval >= 4 ? 0 : m_interval + 1);
        break;
    default:
        break;
    }
}

std::vector<GfString> PictureView::files()
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while a new scan or reordering
    // changes the original.
    return m_files;
}

int PictureView::currentIndex()
{
    std::lock_guard lock(m_mutex);
    return m_index;
}

int PictureView::intervalNumber()
{
    std::lock_guard lock(m_mutex);
    return m_interval;
}

int PictureView::sortMode()
{
    std::lock_guard lock(m_mutex);
    return m_sortMode;
}

int PictureView::playMode()
{
    std::lock_guard lock(m_mutex);
    return m_playMode;
}
