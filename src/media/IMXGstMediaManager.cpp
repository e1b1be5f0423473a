/*
 * Keeps a map of stream URLs to decoders and shows a stream in the button state that subscribed to
 * it. Requests become queued messages, which one worker thread takes through runMsgQ, handle and
 * the handler methods; queries and muting run on the caller's own thread. Both sides share the
 * decoder map, the state map and the two active slots under m_lock, which the worker takes again
 * in nested handlers, so it has to be a lock its owner may re-enter. Watchdog ticks pass through
 * the same queue and ask for restarts of stalled streams, and media events are counted, reported
 * and may queue a restart.
 */
#include "media/IMXGstMediaManager.h"

#include "base/Logger.h"
#include "base/UrlRedaction.h"
#include "base/nStringVariant.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/SnapshotEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "media/CameraSourceFactory.h"
#include "media/GSTMediaManagerMsg.h"
#include "media/IMXGenericDecoder.h"
#include "media/IMXMJpegDecoder.h"
#include "media/IMXTestDecoder.h"
#include "media/IMXVideoComDecoder.h"
#include "media/MediaEvent.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "platform/IpuTask.h"
#include "settings/LocalInfo.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <cstring>
#include <ctime>
#include <regex.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// The longest wait for the lock in the handlers and in the quick calls such as muteVideo and
// isActive. On a timeout the work is given up, not tried again.
constexpr long c_handlerLockMs = 250;
constexpr int c_restartPauseMs = 250;
constexpr int c_blankingMs = 250;
constexpr uint32_t c_fillHttp = 4;
constexpr uint32_t c_fillStream = 100;
constexpr int c_watchdogTimer = 100;
// The frame rate in timer_done_handler is the frame difference divided by a literal 4, the seconds
// of this period. Change the two together.
constexpr uint32_t c_watchdogMs = 4000;
// The test is "greater than", so with one stalled stream ticks one to three are tolerated and the
// fourth asks for the restart, about 16 seconds after the first miss was due to be counted from
// zero.
constexpr int c_patienceTicks = 3;
constexpr uint16_t c_mediaEventId = 768;
constexpr const char* c_streamPattern = "^(udp)|^(file)|^(http)|^(remote)|^(rtp)|^(icur)://.*";
// This pattern decides between the two active slots. subscribe_handler uses it to pick the camera
// or the remote path, and unsubscribe_handler uses it to find the slot to clear, so both must keep
// asking isCameraUrl.
constexpr const char* c_cameraPattern = "^(cam)|^(local)|^(icut)://.*";

// The expression is compiled anew on each call and freed after the search. A pattern that does not
// compile counts as no match, and in that case there is nothing to free.
bool matches(const char* pattern, const GfString& text)
{
    regex_t expression;
    if (regcomp(&expression, pattern, REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    const bool found = regexec(&expression, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&expression);
    return found;
}

// The scheme is the URL's start: a scheme word further in (a path, a query)
// must not choose the decoder.
bool hasScheme(const GfString& url, const char* scheme)
{
    return ::strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0;
}

// The scheme must open the URL, while the box's address may stand anywhere in it. admits uses this
// to turn the box's stream away when the box is disabled in the settings.
bool isBoxStream(const GfString& url)
{
    return hasScheme(url, "udp://") && ::strcasestr(url.c_str(), "169.254.11.12") != nullptr;
}

// Null until the first getInstance(sound) has built the manager.
std::atomic<IMXGstMediaManager*> g_instance { nullptr };
// Stays null for the life of the process. It gives the constructor without arguments a sound
// reference that leads to no sound manager.
const std::atomic<SoundManagerInterface*> g_noSound { nullptr };

} // namespace

// The static is initialised once, even when several threads arrive together, so the sound
// reference of the first call is the one kept and those of later calls are ignored.
IMXGstMediaManager* IMXGstMediaManager::getInstance(const ServiceRef<SoundManagerInterface>& sound)
{
    static IMXGstMediaManager* manager = [&sound] {
        auto* made = new IMXGstMediaManager(sound);
        // Stored after the constructor has returned, so the getInstance without arguments cannot
        // hand out a half-built manager.
        g_instance.store(made);
        return made;
    }();
    return manager;
}

// Does not create anything: callers get null when no one has called the other getInstance yet and
// have to check for it.
IMXGstMediaManager* IMXGstMediaManager::getInstance()
{
    return g_instance.load();
}

IMXGstMediaManager::IMXGstMediaManager()
    : IMXGstMediaManager(ServiceRef<SoundManagerInterface>(g_noSound))
{
}

IMXGstMediaManager::IMXGstMediaManager(ServiceRef<SoundManagerInterface> sound)
    : m_sound(sound)
    , m_lock(makeKvMutex())
{
    setEventMask(Event::Extended);
    // The worker is started before the timer, and the timer only when the worker runs. Otherwise
    // ticks would pile up in a queue that no one empties.
    m_thread = NamedThread("GSTMsgQ", LogCat::Phal, [this] { runMsgQ(); });
    if (!m_thread.started())
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXGstMediaManager the thread GSTMsgQ could not start");
    else
        timerStart(c_watchdogMs, 0, c_watchdogTimer);
    // Nothing of an earlier run outlives its process here; the platform call
    // stays for the panel's own IPU.
    if (ipu_free_all_memory() < 0)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXGstMediaManager::init Error in ipu_free_all_memory");
}

IMXGstMediaManager::~IMXGstMediaManager()
{
    // The order matters. Timer and events are stopped first so that they add no more requests,
    // then CmdEnd lets the worker leave its loop, and the join makes sure it no longer uses a
    // decoder when the map is emptied below.
    timerStopAll();
    disableEvents();
    if (m_thread.started()) {
        queue(GSTMediaManagerMsg::CmdEnd, GfString(), nullptr);
        m_thread.join();
    }
    KvMutexLocker locker(m_lock.get());
    for (auto& [url, decoder] : m_decoders) {
        // An entry can hold null after a restart that failed, so there may be nothing to delete.
        if (!decoder)
            continue;
        Logger::Instance()->Print("Cleaning up leftover streams: %s", redactUrl(url).c_str());
        decoder->cleanup();
        delete decoder;
    }
    m_decoders.clear();
    m_decoderStateMap.clear();
}

// Addresses shorter than six characters are refused before a pattern is tried. A true result says
// that the address looks like a stream, not that a decoder for it can be made; subscribe_handler
// decides that.
bool IMXGstMediaManager::isStreamUrl(const GfString& address)
{
    if (address.size() < 6)
        return false;
    return matches(c_streamPattern, address) || matches(c_cameraPattern, address);
}

bool IMXGstMediaManager::isCameraUrl(const GfString& address)
{
    return matches(c_cameraPattern, address);
}

// Hands a request to the worker and returns at once, so the caller learns nothing of the outcome.
// The worker deletes the message after handling it.
void IMXGstMediaManager::queue(
    uint32_t command, const GfString& address, State* state, const char* user, const char* password)
{
    // Counted before the message is added, so that a waitIdle which starts right after this call
    // includes it.
    ++m_queued;
    if (m_queue.addMsg(new GSTMediaManagerMsg(command, address, state, user, password)) != 0) {
        // A dropped request will never reach the worker, so it is counted as handled here. Without
        // this m_handled would stay behind m_queued and waitIdle would not return.
        ++m_handled;
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "IMXGstMediaManager request 0x%x for %s dropped",
            command, redactUrl(address).c_str());
    }
}

// The target is turned into its state on the caller's thread, and the message carries that state.
// The user name is logged, the password is not, and a null user is replaced because "%s" must not
// be given a null pointer.
void IMXGstMediaManager::subscribe(const GfString& address, MediaTarget* target, const char* user, const char* password)
{
    State* state = State::of(target);
    Logger::Instance()->Print("IMXGstMediaManager::subscribe server[%s], state[%p], user[%s]",
        redactUrl(address).c_str(), static_cast<void*>(state), user ? user : "");
    queue(GSTMediaManagerMsg::CmdSubscribe, address, state, user, password);
}

void IMXGstMediaManager::unsubscribe(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::unsubscribe Unsubscribing URL %s",
        redactUrl(address).c_str());
    queue(GSTMediaManagerMsg::CmdUnsubscribe, address, state);
}

void IMXGstMediaManager::start(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Requesting start of %s stream, state=[%p]",
        redactUrl(address).c_str(), static_cast<void*>(state));
    queue(GSTMediaManagerMsg::CmdStart, address, state);
}

void IMXGstMediaManager::stop(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Requesting stop of stream %s", redactUrl(address).c_str());
    queue(GSTMediaManagerMsg::CmdStop, address, state);
}

void IMXGstMediaManager::update(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Updating decoder: %s", redactUrl(address).c_str());
    queue(GSTMediaManagerMsg::CmdUpdate, address, state);
}

// Carries no state: the CmdRestart branch looks up the state registered for the URL and subscribes
// the new decoder to the same one.
void IMXGstMediaManager::restart(const GfString& address)
{
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::restart Restarting decoder: %s", redactUrl(address).c_str());
    queue(GSTMediaManagerMsg::CmdRestart, address, nullptr);
}

void IMXGstMediaManager::requestPlay(const GfString& address)
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Requesting stream %s to play", redactUrl(address).c_str());
    queue(GSTMediaManagerMsg::CmdPlay, address, nullptr);
}

// Takes a pointer to the member instead of its value, so that the active slot is read under the
// lock. An empty address asks about the slot, any other address about the decoder registered for
// it.
bool IMXGstMediaManager::isActive(const GfString& address, IMXDecoder* IMXGstMediaManager::*active, const char* failure)
{
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "%s", failure);
        // A manager too busy to answer within the wait is reported as active. The worker can hold
        // the lock longer than that, for instance through the pause of a restart, so true does not
        // prove that a stream plays.
        return true;
    }
    IMXDecoder* decoder = address.empty() ? this->*active : decoderOf(address);
    return decoder && decoder->isPlaying();
}

bool IMXGstMediaManager::decoderIsActive(const GfString& address)
{
    return isActive(address, &IMXGstMediaManager::activeDecoder, "Failed to acquire lock active check");
}

bool IMXGstMediaManager::encoderIsActive(const GfString& address)
{
    return isActive(address, &IMXGstMediaManager::activeEncoder, "Failed to acquire lock active encoder check");
}

// Returns before anything has stopped. shutdown_handler in turn queues one unsubscription for each
// decoder, so a single waitIdle right after this call may return while those are still waiting.
void IMXGstMediaManager::shutdownAllStreams()
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Shutdown all streams");
    queue(GSTMediaManagerMsg::CmdShutdown, GfString(), nullptr);
}

// Tests for the entry, not for a decoder behind it: a URL whose restart failed keeps a null entry
// and still counts as subscribed.
bool IMXGstMediaManager::subscribed(const GfString& address)
{
    KvMutexLocker locker(m_lock.get());
    return m_decoders.count(address) != 0;
}

// True when the URL has an entry and the state registered for it is this target's. After a failed
// restart the state is gone, so this is false where the variant without a target says true.
bool IMXGstMediaManager::subscribed(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    KvMutexLocker locker(m_lock.get());
    auto registered = m_decoderStateMap.find(address);
    return m_decoders.count(address) != 0 && registered != m_decoderStateMap.end() && registered->second == state;
}

bool IMXGstMediaManager::isPlaying(const GfString& address, MediaTarget* target)
{
    State* state = State::of(target);
    KvMutexLocker locker(m_lock.get());
    IMXDecoder* decoder = decoderOf(address);
    if (!decoder)
        return false;
    const bool playing = decoder->isPlaying();
    auto registered = m_decoderStateMap.find(address);
    // A stream that plays in another state is still reported as playing; the mismatch is logged
    // and does not change the answer.
    if (playing && (registered == m_decoderStateMap.end() || registered->second != state))
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "Server %s is playing, but not in this state", redactUrl(address).c_str());
    return playing;
}

// Acts on the decoder at once and on the caller's thread, not through the queue. It can therefore
// overtake a subscription still waiting there, and a URL without a decoder is passed over
// silently. The lock keeps the worker from deleting the decoder during the call.
void IMXGstMediaManager::muteVideo(const GfString& address, bool mute)
{
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for mute");
        return;
    }
    if (IMXDecoder* decoder = decoderOf(address)) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::muteVideo %s video of %s",
            mute ? "Muting" : "Unmuting", redactUrl(address).c_str());
        decoder->muteVideo(mute);
    }
}

// Follows the same rules as muteVideo: immediate, under the lock, and dropped when the lock is not
// free in time.
void IMXGstMediaManager::muteAudio(const GfString& address, bool mute)
{
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for unmute");
        return;
    }
    if (IMXDecoder* decoder = decoderOf(address)) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::muteAudio %s audio of %s",
            mute ? "Muting" : "Unmuting", redactUrl(address).c_str());
        decoder->muteAudio(mute);
    }
}

namespace {

void announce(const char* operation)
{
    Logger::Instance()->Print(" !!!!!!!!!!!!!!!!!! %s !!!!!!!!!!!!!!!!!!", operation);
}

} // namespace

void IMXGstMediaManager::reset()
{
    announce("virtual void IMXGstMediaManager::reset()");
}

// No stream is served on to others: the decoders draw into the panel's own
// video plane.
const GfString* IMXGstMediaManager::server()
{
    announce("virtual GfString* IMXGstMediaManager::server()");
    return nullptr;
}

// The stream number is a position in the map's own order, so it can shift when streams come and
// go. A number out of range gives an empty string, and an entry without a decoder is shown with
// zero counts as not playing.
GfString IMXGstMediaManager::printInfo(int stream)
{
    announce("virtual char* IMXGstMediaManager::printInfo(int)");
    KvMutexLocker locker(m_lock.get());
    int index = 0;
    for (auto& [url, decoder] : m_decoders)
        if (index++ == stream) {
            char text[96];
            std::snprintf(text, sizeof text, " frames %u, QoS %u, %s", decoder ? decoder->getFrameCount() : 0,
                decoder ? decoder->getQosCount() : 0, decoder && decoder->isPlaying() ? "playing" : "not playing");
            return redactUrl(url) + text;
        }
    return GfString();
}

// The action runs while the lock is held, so the decoder cannot be deleted under it. It must
// accept null, must not keep the pointer after it returns and should be short, because handlers
// give up when they wait longer than 250 ms.
void IMXGstMediaManager::withActiveEncoder(const std::function<void(IMXDecoder*)>& action)
{
    KvMutexLocker locker(m_lock.get());
    action(activeEncoder);
}

// Call it with the lock held. Null means either that the URL has no entry or that its entry lost
// its decoder in a restart.
IMXDecoder* IMXGstMediaManager::decoderOf(const GfString& url)
{
    auto entry = m_decoders.find(url);
    return entry == m_decoders.end() ? nullptr : entry->second;
}

// Waits for the requests counted up to this moment: with five queued and three handled the target
// is 5, and a sixth request added meanwhile does not raise it. Never call it on the worker thread,
// since the message in hand is counted as handled only after its handler has returned, so the wait
// would not end.
void IMXGstMediaManager::waitIdle()
{
    const uint64_t target = m_queued.load();
    while (m_handled.load() < target)
        ::usleep(1000);
}

// The worker's loop, which takes one message at a time. CmdEnd clears m_running, so the loop ends
// after that message and whatever is queued behind it stays unhandled. A message of another type
// does nothing but is still deleted and counted.
void IMXGstMediaManager::runMsgQ()
{
    IMXGstMediaManager* manager = this;
    Logger::Instance()->Print("IMXGstMediaManager::runMsgQ starting");
    while (manager->m_running.load()) {
        KvMsg* message = manager->m_queue.waitForMsg();
        auto* request = dynamic_cast<GSTMediaManagerMsg*>(message);
        if (request && request->command == GSTMediaManagerMsg::CmdEnd)
            manager->m_running.store(false);
        else if (request)
            manager->handle(*request);
        // The window left by an unsubscription is taken and reset before blanking, so it is
        // blanked once. For other messages it is the empty rectangle, which blank ignores. At this
        // point handle has returned and its lock is free.
        const GfRect blank = manager->m_pendingBlank;
        manager->m_pendingBlank = GfRect();
        manager->blank(blank);
        delete message;
        // Counted last, so waitIdle also covers the blanking after an unsubscription.
        ++manager->m_handled;
    }
    Logger::Instance()->Print("IMXGstMediaManager::runMsgQ exitting");
}

// Subscribe, shutdown and timer messages are dealt with first because their handlers take the lock
// themselves. The remaining commands need an existing decoder and run under the lock taken after
// the first switch.
void IMXGstMediaManager::handle(GSTMediaManagerMsg& message)
{
    Logger* log = Logger::Instance();
    const GfString& url = message.server;
    const uint32_t command = message.command;
    State* state = message.state;
    switch (command) {
    case GSTMediaManagerMsg::CmdSubscribe: {
        log->Print("CmdSubscribe: server[%s], state[%p]", redactUrl(url).c_str(), static_cast<void*>(state));
        // The new decoder is started after subscribe_handler has released the lock. The pointer
        // stays good because the handlers that delete decoders run on this same thread.
        if (IMXDecoder* decoder = subscribe_handler(url, state, message.username, message.password))
            start_handler(decoder, state, url);
        else
            log->Print("Ugh... failed to create decoder (or duplicate subscribe request): %s", redactUrl(url).c_str());
        return;
    }
    case GSTMediaManagerMsg::CmdShutdown:
        shutdown_handler();
        return;
    case GSTMediaManagerMsg::CmdTimer:
        timer_done_handler();
        return;
    case GSTMediaManagerMsg::CmdNone:
        log->Print("Got a none command.  That can't be good.");
        return;
    default:
        break;
    }
    KvMutexLocker locker(m_lock.get());
    IMXDecoder* decoder = decoderOf(url);
    if (!decoder) {
        log->Print(
            "IMXGstMediaManager::runMsgQ Decoder %s not found for action: 0x%x", redactUrl(url).c_str(), command);
        if (command == GSTMediaManagerMsg::CmdUnsubscribe) {
            // Even without a decoder the state gets its snapshot event. It goes to the state of
            // the message or, when that is null, to the one still registered for the URL.
            auto registered = m_decoderStateMap.find(url);
            State* owner = state ? state : registered == m_decoderStateMap.end() ? nullptr : registered->second;
            if (owner)
                postSnapshot(owner, 1);
            else
                log->Log(LogCat::Phal, LogLevel::Error, "No state and no decoder for unsub %s request",
                    redactUrl(url).c_str());
        }
        return;
    }
    switch (command) {
    case GSTMediaManagerMsg::CmdStart:
        decoder->setRestarting(false);
        start_handler(decoder, state, url);
        break;
    case GSTMediaManagerMsg::CmdStop:
        stop_handler(decoder, state);
        break;
    case GSTMediaManagerMsg::CmdPlay:
        log->Print("IMXGstMediaManager::play_handler: %p", static_cast<void*>(decoder));
        decoder->play();
        break;
    case GSTMediaManagerMsg::CmdUnsubscribe:
        log->Print("CmdUnsubscribe: server: %s", redactUrl(url).c_str());
        // The lock taken above is still held here, so unsubscribe_handler's own unlock does not
        // free it. The flag makes that method store the window, and runMsgQ blanks it once the
        // lock is really free.
        m_deferBlank = true;
        unsubscribe_handler(url, state, false);
        m_deferBlank = false;
        break;
    case GSTMediaManagerMsg::CmdRestart: {
        decoder->setRestarting(true);
        if (!state) {
            auto registered = m_decoderStateMap.find(url);
            state = registered == m_decoderStateMap.end() ? nullptr : registered->second;
        }
        // Copied now, because unsubscribe_handler deletes the decoder that holds them and the new
        // decoder needs the same login.
        const GfString user = decoder->getUser();
        const GfString password = decoder->getPassword();
        // With restart set, the map entry stays with a null decoder. The lock is held through the
        // pause and the new subscription, so other threads do not see the gap between the old
        // decoder and the new one.
        unsubscribe_handler(url, state, true);
        ::usleep(c_restartPauseMs * 1000);
        if (IMXDecoder* fresh = subscribe_handler(url, state, user, password)) {
            start_handler(fresh, state, url);
            fresh->setRestarting(false);
        } else {
            // The entry is left with a null decoder and without a state. A later subscription to
            // the same URL fills it again.
            log->Log(LogCat::Phal, LogLevel::Error, "Failed to restart decoder %s", redactUrl(url).c_str());
        }
        break;
    }
    case GSTMediaManagerMsg::CmdUpdate:
        update_handler(decoder, state);
        break;
    default:
        break;
    }
}

// The checks, then room for the stream, then the decoder its scheme names;
// every step runs under the manager's lock, which the locker holds until the
// decoder is registered.
IMXDecoder* IMXGstMediaManager::subscribe_handler(
    const GfString& url, State* state, const GfString& user, const GfString& password)
{
    Logger* log = Logger::Instance();
    log->Print("IMXGstMediaManager::subscribe_handler server[%s], state[%p], user[%s]", redactUrl(url).c_str(),
        static_cast<void*>(state), user.c_str());
    // A second lock on the worker's thread when called for a restart, the first one when called
    // for CmdSubscribe. It is released on return, after both maps have been filled.
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for subscribe handler");
        return nullptr;
    }
    // The checks come first, since makeRoom already takes other streams down: a URL that is
    // refused must not cost the state the stream it shows. The same locker is handed on to show
    // that the lock is held.
    if (!admits(url, locker) || !makeRoom(url, state, locker))
        return nullptr;
    IMXDecoder* decoder = isCameraUrl(url) ? subscribeLocalSource(url, locker)
                                           : subscribeRemoteSource(url, state, user, password, locker);
    if (!decoder)
        return nullptr;
    // The two maps and the count are changed together under the lock. In a restart this replaces
    // the null kept in the entry, so the number of entries does not change.
    m_decoders[url] = decoder;
    m_entryCount.store(m_decoders.size());
    m_decoderStateMap[url] = state;
    // Gives the decoder its window and rotation before the caller starts it. If the button is off
    // the screen, update_handler queues an unsubscription instead of deleting the decoder, so the
    // pointer returned here is still valid.
    update_handler(decoder, state);
    return decoder;
}

// The unnamed locker parameter is not read. Here and in the methods below it obliges the caller to
// have a locker for m_lock at hand.
bool IMXGstMediaManager::admits(const GfString& url, const KvMutexLocker&)
{
    Logger* log = Logger::Instance();
    // A decoder keeps its URL cut to its field; a cut URL would name no entry
    // here, so the stream could never be replaced, restarted or removed.
    if (url.size() >= IMXDecoder::c_serverSize) {
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXGstMediaManager::subscribe_handler URL of %d characters refused (at most %d): %s",
            static_cast<int>(url.size()), static_cast<int>(IMXDecoder::c_serverSize - 1),
            redactUrl(url.substr(0, 64)).c_str());
        return false;
    }
    if (isBoxStream(url) && LocalInfo::getInstance()->get(&LocalRecord::breakoutBoxEnable) == 0) {
        log->Log(LogCat::Phal, LogLevel::Warn,
            "IMXGstMediaManager::subscribe_handler Trying to subscribe to BoB, but BoB is disabled!");
        return false;
    }
    return true;
}

bool IMXGstMediaManager::makeRoom(const GfString& url, State* state, const KvMutexLocker&)
{
    Logger* log = Logger::Instance();
    // A state shows one stream at a time.
    for (auto& [shown, owner] : m_decoderStateMap)
        if (owner == state) {
            if (shown == url) {
                log->Print("IMXGstMediaManager::subscribe_handler Trying to subscribe the same url to the same state: "
                           "req: %s, current: %s.  Do nothing",
                    redactUrl(url).c_str(), redactUrl(shown).c_str());
                return false;
            }
            // A copy, because shown refers to the key inside the map and unsubscribe_handler
            // erases that entry while still using the URL. The erased entry also invalidates the
            // loop's position, which is why the loop must be left right after.
            const GfString other = shown;
            log->Print("IMXGstMediaManager::subscribe_handler Unsub'ing %s to start %s", redactUrl(other).c_str(),
                redactUrl(url).c_str());
            unsubscribe_handler(other, state, false);
            break;
        }
    // A stream shows in one state at a time: the newest subscriber wins.
    if (m_decoders.count(url) != 0) {
        // The count is asked first because the index operator would insert an entry for a missing
        // URL. During a restart the entry exists with a null decoder and no owner, so nothing is
        // unsubscribed below and the subscription goes on.
        State* owner = m_decoderStateMap.count(url) ? m_decoderStateMap[url] : nullptr;
        if (owner == state) {
            log->Log(LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::subscribe_handler Duplicate subscribe");
        } else if (m_decoders[url]) {
            log->Log(LogCat::Phal, LogLevel::Warn,
                "IMXGstMediaManager::subscribe_handler Server %s is already subscribed to another state %p",
                redactUrl(url).c_str(), static_cast<void*>(owner));
            unsubscribe_handler(url, owner, false);
        }
    }
    return true;
}

// One remote stream and one camera or local source play at a time.
void IMXGstMediaManager::unsubscribeActive(IMXDecoder* active, const KvMutexLocker&)
{
    if (!active)
        return;
    // The URL is copied out of the decoder, since unsubscribe_handler deletes the decoder while it
    // still works with the URL. The registered state is passed along because a different state
    // would be refused there.
    const GfString current = active->getServer();
    unsubscribe_handler(current, m_decoderStateMap.count(current) ? m_decoderStateMap[current] : nullptr, false);
}

IMXDecoder* IMXGstMediaManager::subscribeLocalSource(const GfString& url, const KvMutexLocker& locker)
{
    Logger* log = Logger::Instance();
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (!(phal && phal->hasCamera() && LocalInfo::getInstance()->get(&LocalRecord::cameraEnable) != 0)) {
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::subscribe_handler Unknown video/media type: %s",
            redactUrl(url).c_str());
        return nullptr;
    }
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::subscribe_handler Subscribing local source: %s",
        redactUrl(url).c_str());
    // The old source has to be gone before the new one is created. If none can be created,
    // activeEncoder stays null and the previous source is not brought back.
    unsubscribeActive(activeEncoder, locker);
    IMXDecoder* decoder = hasScheme(url, "local://") ? new IMXTestDecoder(url.c_str()) : createCameraSource(url);
    if (decoder)
        activeEncoder = decoder;
    return decoder;
}

IMXDecoder* IMXGstMediaManager::subscribeRemoteSource(
    const GfString& url, State* state, const GfString& user, const GfString& password, const KvMutexLocker& locker)
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
        "IMXGstMediaManager::subscribe_handler Subscribing remote source: %s", redactUrl(url).c_str());
    // The remote stream that plays is ended before the new decoder is chosen. A URL with an
    // unknown scheme therefore ends it too, and activeDecoder is left null.
    unsubscribeActive(activeDecoder, locker);
    IMXDecoder* decoder = hasScheme(url, "http://") ? subscribeMotionJpeg(url, state, user, password, locker)
                                                    : newStreamDecoder(url, locker);
    if (decoder)
        activeDecoder = decoder;
    return decoder;
}

IMXDecoder* IMXGstMediaManager::subscribeMotionJpeg(
    const GfString& url, State* state, const GfString& user, const GfString& password, const KvMutexLocker&)
{
    // Normally null here, since unsubscribeActive has just run and unsubscribe_handler clears the
    // slot. It is still set when that method gave up early, for instance because the state did not
    // match.
    if (!activeDecoder)
        return new IMXMJpegDecoder(url.c_str(), user.c_str(), password.c_str());
    // The one remote decoder would not go: the request becomes a play request,
    // which finds no decoder of its URL and is dropped.
    Logger::Instance()->Print(
        "IMXGstMediaManager::subscribe Motion JPEG requested while already decoding; fall back to software...");
    queue(GSTMediaManagerMsg::CmdPlay, url, state, user.c_str(), password.c_str());
    return nullptr;
}

IMXDecoder* IMXGstMediaManager::newStreamDecoder(const GfString& url, const KvMutexLocker&)
{
    Logger* log = Logger::Instance();
    if (hasScheme(url, "rtsp://") || hasScheme(url, "udp://") || hasScheme(url, "file://")) {
        IMXDecoder* decoder = new IMXGenericDecoder(url.c_str(), m_sound);
        log->Print("$$$$$$$$$$$$$$$$$$$$ Allocated new IMXGenericDecoder @ %p $$$$$$$$$$$$$$$$$$$$",
            static_cast<void*>(decoder));
        return decoder;
    }
    if (hasScheme(url, "remote://"))
        return new IMXTestDecoder(url.c_str());
    if (hasScheme(url, "rtp://"))
        return new IMXVideoComDecoder(url.c_str());
    log->Print("IMXGstMediaManager::subscribe_handler Unknown video/media type: %s", redactUrl(url).c_str());
    log->Log(LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::subscribe_handler Unknown video/media type: %s",
        redactUrl(url).c_str());
    return nullptr;
}

void IMXGstMediaManager::start_handler(IMXDecoder* decoder, State* state, const GfString& url)
{
    Logger::Instance()->Print("IMXGstMediaManager::start_handler decoder=[%p], state=[%p], server=[%s]",
        static_cast<void*>(decoder), static_cast<void*>(state), redactUrl(url).c_str());
    if (decoder)
        decoder->start();
    if (state)
        state->setGraphicFill(hasScheme(url, "http://") ? c_fillHttp : c_fillStream);
}

void IMXGstMediaManager::stop_handler(IMXDecoder* decoder, State* state)
{
    if (decoder) {
        decoder->stop();
    } else {
        Logger::Instance()->Print(
            "IMXGstMediaManager::stop_handler No decoder to stop: %p or is not playing", static_cast<void*>(decoder));
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "No decoder to stop or is not playing");
    }
    if (state)
        state->setGraphicFill(0);
}

// Takes down a stream in a fixed order: check the owner, clear the active slot, stop, take the
// snapshot, remove the entries, clean up, delete, blank. A state that waits for a snapshot is also
// answered, with flag 0, when the lock, the decoder or the right owner is lacking.
void IMXGstMediaManager::unsubscribe_handler(const GfString& url, State* state, bool restart)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Phal, LogLevel::Diag,
        "IMXGstMediaManager::unsubscribe_handler Unsubscribe request for %s, state=[%p], restart=[%d]",
        redactUrl(url).c_str(), static_cast<void*>(state), restart ? 1 : 0);
    const GfString shown = redactUrl(url);
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXGstMediaManager::unsubscribe_handler Failed to acquire lock for unsubscribe handler");
        // The state waits for no snapshot.
        postSnapshot(state, 0);
        log->Print("IMXGstMediaManager::unsubscribe_handler Posting snapshot failure for server %s, state %p",
            shown.c_str(), static_cast<void*>(state));
        return;
    }
    // The iterator is used again further down to erase or empty the entry, so nothing in between
    // may remove it.
    auto entry = m_decoders.find(url);
    if (entry == m_decoders.end()) {
        postSnapshot(state, 0);
        log->Print("Posting snapshot failure for decoder not found server %s, state %p", shown.c_str(),
            static_cast<void*>(state));
        locker.unlock();
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::unsubscribe_handler URL %s not subscribed",
            redactUrl(url).c_str());
        return;
    }
    auto registered = m_decoderStateMap.find(url);
    State* owner = registered == m_decoderStateMap.end() ? nullptr : registered->second;
    // The request must come from the state that shows the stream; a state that has lost the stream
    // to a newer one cannot stop it there. The answer goes to the registered owner, not to the
    // state that asked.
    if (owner != state) {
        postSnapshot(owner, 0);
        log->Print("IMXGstMediaManager::unsubscribe_handler Posting snapshot failure wrong state server %s, state %p, "
                   "supposed state %p",
            shown.c_str(), static_cast<void*>(state), static_cast<void*>(owner));
        locker.unlock();
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::unsubscribe_handler URL %s not in right window",
            redactUrl(url).c_str());
        return;
    }
    IMXDecoder* decoder = entry->second;
    // A reference to the slot itself, so that it can be cleared. This happens before the snapshot
    // is taken: keepSnapshot takes no picture while activeEncoder is set, and a camera that is
    // being unsubscribed must not block its own.
    IMXDecoder*& active = isCameraUrl(url) ? activeEncoder : activeDecoder;
    if (active == decoder)
        active = nullptr;
    if (!decoder) {
        log->Print("IMXGstMediaManager::unsubscribe_handler -  decoder %s was not found", redactUrl(url).c_str());
        if (!restart) {
            m_decoders.erase(entry);
            m_decoderStateMap.erase(url);
            m_entryCount.store(m_decoders.size());
        }
        return;
    }
    if (decoder->isPlaying()) {
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::unsubscribe_handler stopping decoder [%p]",
            static_cast<void*>(decoder));
        // Stopped first, then the snapshot is read. It has to be read before cleanup and delete,
        // which end the decoder it comes from.
        decoder->stop();
        // A snapshot belongs to a state; without one nothing would show it.
        if (LocalInfo::getInstance()->get(&LocalRecord::videoSnapshotEnable) && owner)
            postSnapshot(owner, keepSnapshot(*decoder, owner, url));
        else
            log->Print("IMXGstMediaManager::unsubscribe_handler not getting snapshot");
    } else {
        postSnapshot(owner, 0);
        log->Print("IMXGstMediaManager::unsubscribe_handler Posting snapshot failure (not playing) %s, state %p, "
                   "supposed state %p",
            shown.c_str(), static_cast<void*>(state), static_cast<void*>(owner));
    }
    // A restart keeps the URL's place in the map with a null decoder, while the state entry goes
    // in both cases. The restart code has saved the state beforehand and registers it again.
    if (restart)
        entry->second = nullptr;
    else
        m_decoders.erase(entry);
    m_decoderStateMap.erase(url);
    m_entryCount.store(m_decoders.size());
    log->Print("IMXGstMediaManager::unsubscribe_handler decoder stopped");
    log->Print("$$$$$$$$$$$$$$$$$$$$ Deleting decoder @ %p", static_cast<void*>(decoder));
    // Copied before the decoder is deleted, because the blanking below still needs the window.
    const GfRect window = decoder->getVideoRect();
    decoder->cleanup();
    delete decoder;
    locker.unlock();
    // An unsubscription blanks once it is done and the lock is free, so that
    // the wait holds up no query; a new stream in its place waits for it.
    if (restart)
        return;
    // The flag is set for an unsubscription that was asked for as such. When a stream is removed
    // to make room for another, the blanking runs right here, before the new decoder exists in
    // that window.
    if (m_deferBlank)
        m_pendingBlank = window;
    else
        blank(window);
}

// A null state is passed over, so callers need not check for one. Flag 1 goes with an image that
// keepSnapshot has stored, 0 with a failure.
void IMXGstMediaManager::postSnapshot(State* state, uint8_t flag)
{
    if (state)
        App::getInstance()->postEvent(
            new SnapshotEvent(Event::Snapshot, state->getStateNumber(), flag, state->getOwner()));
}

// The name is the one the state builds to find the image: its address and
// the URL.
uint8_t IMXGstMediaManager::keepSnapshot(IMXDecoder& decoder, State* state, const GfString& url)
{
    Logger* log = Logger::Instance();
    // The camera holds the converter while it runs.
    GfImage* image = activeEncoder ? nullptr : decoder.getSnapshot();
    if (!image)
        log->Print("IMXGstMediaManager::unsubscribe_handler Snapshots failed, using defaultblank image, %p, null? %d",
            static_cast<void*>(image), 1);
    // Covers both no image and an image without pixels; deleting null is harmless. The result 0
    // becomes the flag of the snapshot event.
    if (!image || !image->hasPixels()) {
        log->Log(
            LogCat::Phal, LogLevel::Warn, "IMXGstMediaManager::unsubscribe_handler Error creating image from snapshot");
        delete image;
        return 0;
    }
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "snapshot-%p-", static_cast<void*>(state));
    // The name holds the state's pointer, so the same URL shown in two states gives two images. It
    // also holds the full URL, which is why the log line prints a redacted one instead.
    const GfString name = GfString(prefix) + url;
    log->Print("IMXGstMediaManager::unsubscribe_handler Unique snapshot name: %s",
        (GfString(prefix) + redactUrl(url)).c_str());
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    // Once inserted, the image is left to the cache and must not be deleted here. When the
    // insertion fails it still belongs to this method.
    if (!cache->insertImage(cache->getImageKey(name, nullptr), image)) {
        delete image;
        return 0;
    }
    return 1;
}

IMXDecoder* IMXGstMediaManager::createCameraSource(const GfString& url)
{
    // The factory is loaded once, so the null check and the call use the same pointer even if
    // another thread replaces it in between.
    CameraSourceFactory* cameras = m_cameraSources.load();
    IMXDecoder* decoder = cameras ? cameras->createCameraSource(url.c_str()) : nullptr;
    if (!decoder)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
            "IMXGstMediaManager::subscribe_handler No camera for %s: the camera layer is not installed or the camera "
            "did not open",
            redactUrl(url).c_str());
    return decoder;
}

// The video plane keeps the last frame it was given: a moment of the test
// source's black in the same window clears it.
void IMXGstMediaManager::blank(const GfRect& window)
{
    // With snapshots switched on there is no blanking at all. The test for an empty window lets
    // runMsgQ call this after every message and drops streams that never got a window.
    if (LocalInfo::getInstance()->get(&LocalRecord::videoSnapshotEnable) || window.isEmpty())
        return;
    Logger::Instance()->Print("IMXGstMediaManager::IMXGstMediaManager - Starting Blanking Decoder, playing");
    // A local decoder that is in no map, so queries and the watchdog do not see it. It must live
    // through the pause, during which its picture is on the plane, and it ends with this scope.
    // The worker takes no other request meanwhile.
    IMXTestDecoder blanking(2);
    blanking.setVideoRect(window);
    blanking.start();
    ::usleep(c_blankingMs * 1000);
    Logger::Instance()->Print("IMXGstMediaManager::IMXGstMediaManager - Stopping Blanking Decoder");
}

// The screen size is read from the settings on each call, so a changed size takes effect with the
// next update.
VideoPlacement IMXGstMediaManager::placement() const
{
    LocalInfo* settings = LocalInfo::getInstance();
    return VideoPlacement { settings->get(&LocalRecord::screenWidth), settings->get(&LocalRecord::screenHeight) };
}

// Computes the video window from the button's rectangle, the screen size and the display rotation,
// and hands it to the decoder. Without a state or an owner there is no button to follow, and the
// decoder keeps the window it had.
void IMXGstMediaManager::update_handler(IMXDecoder* decoder, State* state)
{
    if (!decoder || !state || !state->getOwner())
        return;
    const GfRect button = state->getOwner()->getRect();
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for update handler");
        return;
    }
    decoder->setButtonRect(button);
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const int rotation = phal ? phal->getDisplayRotation() : 0;
    const VideoPlacement place = placement();
    const GfRect window = place.window(button, rotation);
    decoder->setRotation(VideoPlacement::rotationCode(rotation));
    Logger::Instance()->Print("handleOrientation:Server %s Rotation: %d :View coords are %d @ %d %d x %d",
        decoder->shownServer(), rotation, window.left, window.top, window.width(), window.height());
    if (!place.onScreen(button, rotation)) {
        // No video for a button off the screen.
        unsubscribe(GfString(decoder->getServer()), state);
    } else {
        decoder->setVideoRect(window);
        decoder->updateLocation();
    }
}

// Queues an unsubscription for each decoder instead of removing it here. Removing entries would
// change the map under the loop; with three streams, three CmdUnsubscribe messages now follow in
// the queue, each with the state registered for its URL.
void IMXGstMediaManager::shutdown_handler()
{
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for shutdown handler");
        return;
    }
    for (auto& [url, decoder] : m_decoders)
        if (decoder)
            unsubscribe(url, m_decoderStateMap.count(url) ? m_decoderStateMap[url] : nullptr);
}

// Passes the tick to the worker, so the watchdog touches the decoders on the thread that also
// deletes them. The id is not needed, as the manager starts a single timer.
void IMXGstMediaManager::timerDone(int id)
{
    (void)id;
    queue(GSTMediaManagerMsg::CmdTimer, GfString(), nullptr);
}

// Returns a copy made under the lock, so the figures belong together and do not change in the
// caller's hands.
IMXGstMediaManager::Statistics IMXGstMediaManager::getStatistics()
{
    KvMutexLocker locker(m_lock.get());
    return m_stats;
}

namespace {

// Days, hours, minutes and seconds: 93784 seconds give 1 day, then 26 hours modulo 24 = 2, 1563
// minutes modulo 60 = 3 and 4 seconds, so "1:02:03:04".
GfString elapsed(uint32_t secs)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u:%02u", secs / 86400, secs / 3600 % 24, secs / 60 % 60, secs % 60);
    return GfString(text);
}

// This clock does not jump when the date or time is set, so stream times stay right. The decoder's
// start time is subtracted from it and has to come from the same clock.
uint32_t monotonicSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec);
}

} // namespace

// Measures the remote streams once per tick, builds the texts for the setup pages and collects the
// streams to restart. The restarts and the page commands are sent after the lock is released.
void IMXGstMediaManager::timer_done_handler()
{
    Logger* log = Logger::Instance();
    KvMutexLocker locker(m_lock.get(), c_handlerLockMs);
    if (!locker.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for timer handler");
        return;
    }
    if (m_decoders.empty())
        return;
    log->Print("Status update: decoders: %d map entries (%d) ", static_cast<int>(m_decoders.size()),
        static_cast<int>(m_decoderStateMap.size()));
    log->Log(LogCat::Phal, LogLevel::Diag, "Status update: decoders: %d map entries (%d) ",
        static_cast<int>(m_decoders.size()), static_cast<int>(m_decoderStateMap.size()));
    GfString streams;
    GfString webStreams;
    std::vector<GfString> restarts;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const int rotation = phal ? phal->getDisplayRotation() : 0;
    for (auto& [url, decoder] : m_decoders) {
        // Camera and local sources are not watched: they are neither listed nor restarted from
        // here.
        if (isCameraUrl(url))
            continue;
        const GfString shown = redactUrl(url);
        // Playing alone is not enough: a decoder whose frame count has not grown since the last
        // tick counts as stalled. The stored count moves only in the branch for healthy streams,
        // so a stalled one is compared with its last good tick.
        if (!decoder || !decoder->isPlaying() || decoder->getFrameCount() <= decoder->getLastFrameCount()) {
            log->Log(LogCat::Phal, LogLevel::Diag,
                "IMXGstMediaManager::timer_done_handler Decoder %s subscribed, but not playing yet. ", shown.c_str());
            // The count belongs to the manager, not to one stream, and a healthy remote stream
            // sets it back to 0. After a restart request it begins again, which gives the new
            // decoder the same patience.
            if (++m_notPlaying > c_patienceTicks) {
                log->Log(LogCat::Phal, LogLevel::Warn,
                    "IMXGstMediaManager::timer_done_handler Decoder %s subscribed, but not playing yet out of "
                    "patience - restarting ",
                    shown.c_str());
                m_notPlaying = 0;
                ++m_stats.forcedRestarts;
                restarts.push_back(url);
            }
            if (decoder)
                log->Print("IMXGstMediaManager::timer_done_handler URL: %s, isplaying: %d fc: %d lfc: %d",
                    shown.c_str(), decoder->isPlaying() ? 1 : 0, static_cast<int>(decoder->getFrameCount()),
                    static_cast<int>(decoder->getLastFrameCount()));
            continue;
        }
        m_notPlaying = 0;
        const uint32_t frames = decoder->getFrameCount();
        // For example, 520 frames now and 400 at the last tick give 120 / 4 = 30 fps. The stored
        // count must be updated after this line, or the difference would be 0.
        const uint32_t fps = (frames - decoder->getLastFrameCount()) / 4;
        decoder->setLastFrameCount(frames);
        const uint32_t now = monotonicSeconds();
        const uint32_t secs = now - decoder->getStartTime();
        log->Print("totalSecs (%u) = now (%u) - start time (%u)", secs, now, decoder->getStartTime());
        if (secs > m_stats.maxStreamTime) {
            m_stats.maxStreamTime = secs;
            log->Print("Setting new totalSecs to %lu (%lu - %lu)", static_cast<unsigned long>(secs),
                static_cast<unsigned long>(now), static_cast<unsigned long>(decoder->getStartTime()));
        }
        m_stats.lastStreamTime = secs;
        // In the stream's first second the elapsed time is 0, so 1 is used to avoid a division by
        // zero.
        const uint32_t average = frames / (secs == 0 ? 1 : secs);
        const GfRect video = decoder->getVideoRect();
        const GfRect* button = decoder->getButtonRect();
        // On a display turned by a quarter, width and height of the window change places in the
        // report: a window of 480 x 800 is listed as 800 x 480. The origin and the button are
        // reported as they are.
        const bool turned = rotation == 90 || rotation == 270;
        char text[512];
        std::snprintf(text, sizeof text,
            "|Frame rate: %ufps (Avg since start = %ufps)|Video Resolution: %d x %d; Origin: [%d,%d]|Button: x(%d) "
            "y(%d) width(%d) height(%d)|%u frames decoded; Elapsed time: ",
            fps, average, turned ? video.height() : video.width(), turned ? video.width() : video.height(), video.left,
            video.top, button->left, button->top, button->width(), button->height(), frames);
        if (!streams.empty())
            streams += "|";
        streams += shown + text + elapsed(secs);
        if (hasScheme(url, "http://")) {
            if (!webStreams.empty())
                webStreams += "|";
            webStreams += shown + "|" + std::to_string(fps) + "fps|" + elapsed(secs);
        }
        log->Print(
            "   Current known streams: %s, framecount %u, fps %u, elapsed time %s, max %u seconds, avg rate: %u, "
            "numActive=%d, qos: %d",
            shown.c_str(), frames, fps, elapsed(secs).c_str(), m_stats.maxStreamTime, average,
            static_cast<int>(m_decoders.size()), static_cast<int>(decoder->getQosCount()));
        log->Log(LogCat::Phal, LogLevel::Diag,
            "   Current known streams: %s, framecount %u, fps %u, elapsed time %s, max %u seconds, avg rate: %u, "
            "numActive=%d",
            shown.c_str(), frames, fps, elapsed(secs).c_str(), m_stats.maxStreamTime, average,
            static_cast<int>(m_decoders.size()));
        if (hasScheme(url, "udp://")) {
            // The interval is in minutes and anything below 1 switches the timed restart off. With
            // 10, the first tick that finds more than 600 seconds asks for the restart, unless it
            // is the box's stream with video only. The two tests are exclusive, so a URL is asked
            // for once per tick.
            const int interval = m_restartInterval.load();
            if (frames < 5 && secs > 30) {
                log->Log(LogCat::Phal, LogLevel::Error, "Frame count is ridiculously low.  Restarting");
                log->Print("Frame count is ridiculously low(%d) for elapsed time(%d).  Restarting",
                    static_cast<int>(frames), static_cast<int>(secs));
                restarts.push_back(url);
            } else if (interval >= 1 && secs > static_cast<uint32_t>(interval) * 60
                && !(decoder->isBobStream() && decoder->isBobVideoOnly())) {
                log->Log(LogCat::Phal, LogLevel::Warn, "BoB video stream elapsed time(%d minutes). Restarting",
                    static_cast<int>(secs / 60));
                restarts.push_back(url);
            }
        }
        // Reset after the log line above has printed it, so the next tick shows the count of its
        // own period.
        decoder->resetQosCount();
    }
    // From here on the collected copies are used and the map is not touched, so queueing and the
    // page commands hold up no other thread.
    locker.unlock();
    for (const GfString& url : restarts)
        restart(url);
    // The setup pages' stream list is rewritten on every tick, emptied when
    // no stream plays; the web streams' field only when one does.
    CommandParser* parser = CommandParser::getInstance();
    parser->command(0, GfString("^TXT-1052,0,") + streams);
    if (!webStreams.empty())
        parser->command(0, GfString("^TXT-1051,0,") + webStreams);
    printStats();
}

// The master hears of a stream's start, stop and error as custom event 768 of
// the state that shows it; the URL goes without its password.
void IMXGstMediaManager::report(uint32_t code, uint32_t count, const GfString& url)
{
    // Both stay 0 when the URL has no state or the state has no owner; the event is sent all the
    // same. The lock covers just the lookup and is free again before the event goes out.
    uint16_t address = 0;
    uint16_t port = 0;
    {
        KvMutexLocker locker(m_lock.get());
        auto registered = m_decoderStateMap.find(url);
        if (registered != m_decoderStateMap.end() && registered->second && registered->second->getOwner()) {
            address = registered->second->getOwner()->getAddressCode();
            port = registered->second->getOwner()->getAddressPort();
        }
    }
    const GfString shown = redactUrl(url);
    nStringVariant text(1);
    text.assign(shown.c_str(), shown.size());
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        1, 0, c_mediaEventId, static_cast<uint16_t>(code), static_cast<int32_t>(count), address, port, &text);
}

// Handles media events and ignores other kinds. Counters and state are read under the lock first;
// logging, reports and restarts follow without it, and a restart is merely queued for the worker.
void IMXGstMediaManager::event(Event* event)
{
    auto* media = dynamic_cast<MediaEvent*>(event);
    if (!media)
        return;
    Logger* log = Logger::Instance();
    const GfString& url = media->getServer();
    const GfString shown = redactUrl(url);
    uint32_t count = 0;
    State* state = nullptr;
    {
        KvMutexLocker locker(m_lock.get());
        auto registered = m_decoderStateMap.find(url);
        state = registered == m_decoderStateMap.end() ? nullptr : registered->second;
        switch (media->getCode()) {
        case MediaEvent::StreamStart:
            // The new total is copied while the lock is held, so the report carries the number of
            // this very event even if another one is counted right after.
            count = ++m_stats.decoderStart;
            break;
        case MediaEvent::StreamStop:
            count = ++m_stats.decoderStop;
            break;
        case MediaEvent::StreamRestart:
            // Restarts asked for by a decoder are counted here, apart from forcedRestarts, which
            // counts those the watchdog orders when its patience ends.
            count = ++m_stats.decoderWarning;
            break;
        case MediaEvent::StreamError:
            count = ++m_stats.decoderError;
            break;
        default:
            break;
        }
    }
    switch (media->getCode()) {
    case MediaEvent::StreamStart:
        log->Log(LogCat::Phal, LogLevel::Diag, "Stream %s started", shown.c_str());
        // Once the stream runs, the state drops the still picture. The state can be null when the
        // stream was unsubscribed before its event arrived.
        if (state)
            state->clearSnapshot();
        report(MediaEvent::StreamStart, count, url);
        break;
    case MediaEvent::StreamStop:
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXGstMediaManager::event MediaEvent::StreamStop: Stream %s stopped",
            shown.c_str());
        report(MediaEvent::StreamStop, count, url);
        break;
    case MediaEvent::StreamRestart:
        // Unlike a start, a stop or an error, a restart is not reported to the master.
        log->Log(LogCat::Phal, LogLevel::Diag, "Restarting decoder %s", shown.c_str());
        restart(url);
        break;
    case MediaEvent::StreamError:
        log->Log(LogCat::Phal, LogLevel::Diag, "Restarting decoder from error %s", shown.c_str());
        report(MediaEvent::StreamError, count, url);
        restart(url);
        break;
    default:
        log->Log(LogCat::Phal, LogLevel::Error, "Unknown media event  %d", static_cast<int>(media->getCode()));
        break;
    }
}
