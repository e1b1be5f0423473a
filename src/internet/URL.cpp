/*
 * Keeps the place and settings of one image resource, decides when it is loaded, and redraws the
 * states that show it. Subscribing, resuming and the refresh timer all lead to fetchImageResource,
 * which queues loads with the ImageBroker; results come back through loaded and nothingLoaded. The
 * loading count holds back a shared load while another runs, and m_changed and m_refetch carry a
 * change of place over to the next result. m_fetchMutex covers starting and stopping loads,
 * m_subscriberMutex the list of states, and m_notifyMutex the calls into them.
 */
#include "internet/URL.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/MediaManagerInterface.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfImageCacheManager.h"
#include "internet/ImageBroker.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <cctype>
#include <regex.h>

namespace {

constexpr int c_refreshTimer = 0;

// Leading blanks skipped, digits up to the first other character.
unsigned parseUnsigned(const char* text)
{
    unsigned value = 0;
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<unsigned>(*text - '0');
        // The cap keeps the next step within 32 bits: 16777215 * 10 + 9 is 167772159. Longer
        // numbers therefore end at the cap instead of wrapping.
        if (value > 0xFFFFFFu)
            value = 0xFFFFFFu;
        ++text;
    }
    return value;
}

GfString lowered(const GfString& text)
{
    GfString out = text;
    // The lambda takes an unsigned char because tolower is undefined for the negative values a
    // plain char may have.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

// The object must be owned by a shared_ptr, because fetching calls shared_from_this to hand the
// broker a share in it.
std::shared_ptr<URL> URL::create(const GfString& name, const UrlServices& services, TimerManager& timers)
{
    return std::shared_ptr<URL>(new URL(name, services, timers));
}

URL::URL(const GfString& name, const UrlServices& services, TimerManager& timers)
    : TimerInterface(timers)
    , m_services(services)
    , m_fieldMutex(makeKvMutex())
    , m_name(name)
    , m_subscriberMutex(makeKvMutex())
    , m_notifyMutex(makeKvMutex())
    , m_fetchMutex(makeKvMutex())
    , m_loadingMutex(makeKvMutex())
{
}

URL::~URL()
{
    // Queued loads and running requests hold the resource, and bound states
    // hold it too: when it goes, none of them is left.
    timerStopAll();
}

GfString URL::getName() const
{
    KvMutexLocker lock(m_fieldMutex.get());
    return m_name;
}

// Copies everything under one lock, so no string is read while a setter is writing it.
URL::Location URL::location() const
{
    KvMutexLocker lock(m_fieldMutex.get());
    Location l;
    l.protocol = m_protocol;
    l.user = m_user;
    l.password = m_password;
    l.host = m_host;
    l.path = m_path;
    l.file = m_file;
    l.isFtp = m_isFtp.load();
    l.hasEscapes = m_hasEscapes.load();
    return l;
}

// True means that the token is known, not that its value made sense; a missing text counts as
// empty, or as 0 for the numbers.
bool URL::parseXmlToken(int token, const char* text)
{
    const GfString value = text ? text : "";
    switch (token) {
    // A new name does not set m_changed, as the parts of the place do, and so causes no reload by
    // itself.
    case Name: {
        KvMutexLocker lock(m_fieldMutex.get());
        m_name = value;
        return true;
    }
    case Protocol:
        setProtocol(value);
        return true;
    case User:
        setField(Field::User, value);
        return true;
    case Password:
        setField(Field::Password, value);
        return true;
    case Host:
        setField(Field::Host, value);
        return true;
    case Path:
        setField(Field::Path, value);
        return true;
    case File:
        setField(Field::File, value);
        return true;
    case Newest:
        (void)parseUnsigned(text);
        return true;
    case Refresh:
        // Only the low 16 bits count, so 70000 becomes 4464. The largest period, 65535 s, is
        // 65535000 ms and fits the timer's 32 bits.
        setRefreshPeriod(parseUnsigned(text) & 0xFFFF);
        return true;
    case Preserve:
        m_preserve = parseUnsigned(text) != 0;
        return true;
    case Motion:
        m_motion = parseUnsigned(text) != 0;
        return true;
    case Dynamo:
        m_dynamo = parseUnsigned(text) != 0;
        return true;
    case Complete:
        setCompleteMode(text);
        return true;
    default:
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "Unknown XML token %d given to URL", token);
        return false;
    }
}

void URL::setProtocol(const GfString& text)
{
    {
        KvMutexLocker lock(m_fieldMutex.get());
        m_protocol = lowered(text);
        m_isFtp = m_protocol == "ftp";
    }
    // Set only after the field is written. The other way round, a load starting in between could
    // clear the flag and still fetch the old place.
    m_changed = true;
}

void URL::setField(Field field, const GfString& value)
{
    {
        KvMutexLocker lock(m_fieldMutex.get());
        switch (field) {
        case Field::User:
            m_user = value;
            break;
        case Field::Password:
            m_password = value;
            break;
        case Field::Host:
            m_host = value;
            break;
        case Field::Path:
            m_path = value;
            break;
        case Field::File:
            m_file = value;
            break;
        }
    }
    // Only the file part is searched for escapes. The check takes m_fieldMutex itself, so it runs
    // after the block above has released it.
    if (field == Field::File)
        checkForEscapes();
    m_changed = true;
}

// 1 sends the completion event for the next finished load only, 2 for each one, 0 for none. Any
// other text, also a missing one, leaves the mode as it is.
void URL::setCompleteMode(const char* mode)
{
    const GfString text = lowered(mode ? mode : "");
    if (text == "once")
        m_completeMode = 1;
    else if (text == "on")
        m_completeMode = 2;
    else if (text == "off")
        m_completeMode = 0;
}

void URL::checkForEscapes()
{
    GfString file;
    {
        KvMutexLocker lock(m_fieldMutex.get());
        file = m_file;
    }
    regex_t expression;
    bool found = false;
    // Matches a dollar sign followed by two letters: "cam$AB.jpg" has an escape, "cam$5.jpg" has
    // none. If the expression cannot be compiled, the file counts as having none, and there is
    // nothing to free.
    if (regcomp(&expression, "\\$[[:alpha:]]{2}", REG_EXTENDED | REG_NOSUB) == 0) {
        found = regexec(&expression, file.c_str(), 0, nullptr, 0) == 0;
        regfree(&expression);
    }
    m_hasEscapes = found;
}

void URL::setRefreshPeriod(unsigned seconds)
{
    // Setting the same period again leaves a running timer alone, so the next refresh is not put
    // off.
    if (seconds == m_refresh.load())
        return;
    m_refresh = seconds;
    if (isTimerRunning(c_refreshTimer))
        timerStop(c_refreshTimer);
    if (seconds == 0)
        return;
    // Without subscribers the timer stays off; onUpdate starts it when a state subscribes.
    if (subscriberCount() > 0)
        timerStart(seconds * 1000u, 0, c_refreshTimer);
}

// Leaves a running timer as it is, so that a further subscriber does not delay the refresh for the
// others.
void URL::startRefreshTimer()
{
    const unsigned refresh = m_refresh.load();
    if (refresh != 0 && !isTimerRunning(c_refreshTimer))
        timerStart(refresh * 1000u, 0, c_refreshTimer);
}

void URL::subscribe(State* state)
{
    Logger* log = Logger::Instance();
    const GfString name = getName();
    {
        KvMutexLocker lock(m_subscriberMutex.get());
        log->Log(LogCat::Graphic, LogLevel::Diag, "URL::subscribe [%s] state[%p] image[%s] subscribers[%d]",
            name.c_str(), static_cast<void*>(state), getImageName(state).c_str(),
            static_cast<int>(m_subscribers.size()));
    }
    // A count left over without a load at the broker would make fetchImageResource turn down every
    // shared load. m_fetchMutex keeps a new load from starting between the broker's answer and the
    // reset.
    if (getLoadingCount() != 0) {
        KvMutexLocker fetch(m_fetchMutex.get());
        if (!ImageBroker::getInstance()->testUrlActive(this)) {
            log->Log(LogCat::Graphic, LogLevel::Warn, "URL Error LoadingCount should be zero");
            setLoadingCount(0);
        }
    }
    {
        KvMutexLocker lock(m_subscriberMutex.get());
        // A state is listed once, however often it subscribes; a repeated call still runs
        // onUpdate.
        if (std::find(m_subscribers.begin(), m_subscribers.end(), state) == m_subscribers.end()) {
            m_subscribers.push_back(state);
            log->Print("URL::subscribe Added state[%p] name[%s] to m_subscribersList, new size=[%d]",
                static_cast<void*>(state), name.c_str(), static_cast<int>(m_subscribers.size()));
        }
    }
    // Called with m_subscriberMutex released, since onUpdate takes it again to count the
    // subscribers.
    onUpdate(state);
}

void URL::unsubscribe(State* state)
{
    // The state may be in its destructor: only its address is logged.
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "URL::unsubscribe [%s] state[%p]", getName().c_str(),
        static_cast<void*>(state));
    bool empty;
    bool video = false;
    {
        KvMutexLocker lock(m_subscriberMutex.get());
        // The null check matters because m_videoState is null when no video plays, and a null
        // state would match it.
        if (state && state == m_videoState) {
            video = true;
            m_videoState = nullptr;
        }
        m_subscribers.erase(std::remove(m_subscribers.begin(), m_subscribers.end(), state), m_subscribers.end());
        empty = m_subscribers.empty();
    }
    // The media manager plays the stream for this state: it ends there.
    if (MediaManagerInterface* media = video ? mediaManager() : nullptr) {
        const GfString full = getFullUrl(state);
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
            "URL::unsubscribe Unsubscribing URL playing as video. URL=[%s]", full.c_str());
        media->unsubscribe(full, state);
    }
    // With the last state gone nobody needs the image, so the timer and any running load end too.
    if (empty)
        offUpdate();
}

// Removes the state, then waits for any notification that had already picked it up by taking
// m_notifyMutex once. After the return no call from here reaches the state, so it may be
// destroyed. The order matters: waiting first would let a new notification pick the state up
// afterwards.
void URL::release(State* state)
{
    unsubscribe(state);
    KvMutexLocker notify(m_notifyMutex.get());
}

void URL::suspendUpdate(bool suspend)
{
    // The exchange lets only a real change through, so repeated calls neither stop nor start loads
    // again.
    if (m_suspended.exchange(suspend) == suspend)
        return;
    if (suspend)
        offUpdate();
    else
        onUpdate(nullptr);
}

void URL::offUpdate()
{
    // The timer goes first, so that its next tick does not start a load after the others were
    // stopped.
    timerStop(c_refreshTimer);
    stopLoads();
}

// Stopping at the broker and clearing the count form one step under m_fetchMutex; a load queued in
// between would run without being counted.
void URL::stopLoads()
{
    KvMutexLocker fetch(m_fetchMutex.get());
    ImageBroker::getInstance()->stopResource(this);
    setLoadingCount(0);
    m_streaming = false;
}

void URL::onUpdate(const State* state)
{
    if (m_suspended.load() || subscriberCount() == 0)
        return;
    bool load = true;
    // The cached image will do only if it is to be preserved, is never refreshed, is the same for
    // all states (no escapes) and its place has not changed.
    if (m_preserve.load() && m_refresh.load() == 0 && !m_hasEscapes.load() && !m_changed.load()) {
        GfImageCacheManager* cache = GfImageCacheManager::getInstance();
        // Only the presence of the image matters here, so its mutex is released at once.
        if (GfImage* image = cache->getImage(cache->getMemoryImageKey(getName()))) {
            cache->releaseImageMutex(image);
            load = false;
        }
    }
    if (load)
        fetchImageResource(state);
    startRefreshTimer();
}

void URL::queueLoad(const State* state)
{
    // Hands the change over to m_refreshFirst, so that the next good result redraws the first
    // state even if its image name does not match.
    if (m_changed.exchange(false))
        m_refreshFirst = true;
    ImageBroker::getInstance()->loadResource(shared_from_this(), state);
    incLoadingCount();
}

// Returns false only when a shared load has to wait for one already running. A plain resource
// takes one load for all its states; a dynamo one or one with escapes takes one for each, so three
// subscribers raise the loading count by 1 or by 3.
bool URL::fetchImageResource(const State* state)
{
    KvMutexLocker fetch(m_fetchMutex.get());
    const bool escapes = m_hasEscapes.load();
    // With escapes each state may need a different image, so a given state gets its own load even
    // while others run.
    if (state && escapes) {
        queueLoad(state);
        return true;
    }
    const int loading = getLoadingCount();
    if (loading != 0) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
            "URL [%s] ptr[0x%08x] already downloading, m_loadingCount=[%d]", getName().c_str(),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), loading);
        return false;
    }
    if (!m_dynamo.load() && !escapes) {
        // Cleared before the load is queued, so a change made from now on stays marked for the
        // next update.
        m_changed = false;
        m_refreshFirst = true;
        ImageBroker::getInstance()->loadResource(shared_from_this(), state);
        incLoadingCount();
        return true;
    }
    KvMutexLocker lock(m_subscriberMutex.get());
    // The lock is held over the loop to keep the list still. With no subscribers nothing is queued
    // and the result is still true.
    for (State* subscriber : m_subscribers)
        queueLoad(subscriber);
    return true;
}

// force lifts the need for a subscriber but not a suspension. If a load is running and the place
// has not changed, the call has no effect.
void URL::update(bool force)
{
    if (m_suspended.load())
        return;
    if (!force && subscriberCount() == 0)
        return;
    if (fetchImageResource(nullptr)) {
        m_refetch = false;
    } else if (m_changed.load() && m_streaming.load()) {
        // A stream never ends of itself, and one that stalls or reconnects
        // reports no frame that would start the reload: the old place's
        // stream ends now and the new place loads.
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Info,
            "URL [%s] moved while its stream plays: the stream ends", getName().c_str());
        // This also sets the loading count to 0, without which the fetch on the next line would be
        // turned down again.
        stopLoads();
        // If another thread started a load in between, the wish stays set and that load's result
        // brings the reload.
        m_refetch = !fetchImageResource(nullptr);
    } else if (m_changed.load()) {
        // A still image is left to finish; its result then starts the reload through
        // refetchIfAsked.
        m_refetch = true;
    }
}

// Takes one result: a good one resets the retry state and redraws, a failed one may arm a retry.
// For a stream it is called for each frame, so "loaded" does not mean that the load is over.
void URL::loaded(const GfString& imageName, bool ok, bool motion, bool retry)
{
    Logger* log = Logger::Instance();
    if (ok) {
        m_retryCount = 0;
        m_retryDelayMs = c_firstRetryDelayMs;
        notifySubscribedStates(imageName);
    } else if (retry) {
        const int count = ++m_retryCount;
        const int delay = m_retryDelayMs.load();
        if (count <= c_maxRetries) {
            log->Log(LogCat::Graphic, LogLevel::Warn, "URL::loaded Retrying in %d seconds (count=%d) ==", delay / 1000,
                count);
            // Only a stream that is not preserved is retried here. The refresh timer is borrowed
            // for the delay, and its tick starts the load through timerDone.
            if (motion && !m_preserve.load()) {
                timerStop(c_refreshTimer);
                if (subscriberCount() > 0)
                    timerStart(static_cast<uint32_t>(delay), 0, c_refreshTimer);
            }
        } else {
            log->Log(LogCat::Graphic, LogLevel::Warn, "URL::loaded Retry count [%d] exceeded max retries [%d]", count,
                c_maxRetries);
        }
        // Doubled, but never past the last armed delay (no overflow).
        m_retryDelayMs = std::min(delay * 2, c_maxRetryDelayMs);
    }
    if (motion) {
        m_streaming = true;
        // Each frame of a stream yields the processor to call audio.
        if (callAudioActive())
            kvTaskDelay(1);
    } else {
        // Only a still image is finished at this point; a stream stays counted until nothingLoaded
        // or stopLoads, which keeps a second load from starting beside it.
        decLoadingCount();
    }
    // Comes after the count was lowered, because the reload would otherwise be turned down as
    // already loading.
    refetchIfAsked(imageName, ok, motion, retry);
    if (!motion && m_completeMode.load() != 0) {
        nStringVariant text(1);
        text.assign(imageName.data(), imageName.size());
        StringCommandDispatcher::getInstance()->sendCustomEvent(1, 0, c_completionEvent, 0, 0, 0, 0, &text);
        // Only a 1 ("once") drops to 0. A 2 ("on") stays, also when it was set while the event was
        // being sent.
        int once = 1;
        m_completeMode.compare_exchange_strong(once, 0);
    }
}

bool URL::callAudioActive() const
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (!phal)
        return false;
    IntercomInterface* intercom = m_services.intercom.get();
    ISipUserAgent* sip = m_services.sipUserAgent.get();
    return (phal->supportsSip() && intercom && intercom->isAudioActive())
        || (phal->supportsIntercom() && sip && sip->IsCallActive());
}

// Ends a load that brought no image: no state is redrawn, but a reload that waited for this end
// can start.
void URL::nothingLoaded(const GfString& imageName)
{
    // A stream that ended reports here.
    m_streaming = false;
    decLoadingCount();
    refetchIfAsked(imageName, false, false, false);
}

void URL::refetchIfAsked(const GfString& imageName, bool ok, bool motion, bool retry)
{
    // Taking the wish with an exchange lets only one of two results arriving together start the
    // reload.
    if (!m_refetch.exchange(false))
        return;
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
        "URL::loaded m_refetch=TRUE! name[%s], refresh[%d], motion[%d], retry[%d]", imageName.c_str(), ok ? 1 : 0,
        motion ? 1 : 0, retry ? 1 : 0);
    // A stream still holds the loading count, so it must be stopped first for update to get its
    // load through.
    if (motion)
        offUpdate();
    update(false);
}

// Runs fn only if the state is still subscribed. The pointer passed in is merely compared, so it
// may belong to a state that is already gone. m_notifyMutex is held during fn, which makes release
// wait for it, while m_subscriberMutex is free again so that fn may use the list.
bool URL::withSubscribedState(const State* state, const std::function<void(State*)>& fn)
{
    KvMutexLocker notify(m_notifyMutex.get());
    State* found = nullptr;
    {
        KvMutexLocker lock(m_subscriberMutex.get());
        const auto at = std::find(m_subscribers.begin(), m_subscribers.end(), state);
        if (at != m_subscribers.end())
            found = *at;
    }
    if (!found)
        return false;
    fn(found);
    return true;
}

// There is one video state at a time: a new one replaces the last, and unsubscribe clears it when
// that state leaves.
void URL::setVideoState(State* state)
{
    KvMutexLocker lock(m_subscriberMutex.get());
    m_videoState = state;
}

void URL::notifySubscribedStates(const GfString& imageName)
{
    KvMutexLocker notify(m_notifyMutex.get());
    // The states are collected first and called after m_subscriberMutex is released, so
    // refreshImage may subscribe or query without blocking on it.
    std::vector<State*> targets;
    {
        KvMutexLocker lock(m_subscriberMutex.get());
        // With an empty list the loop never touches m_refreshFirst, so the unconditional redraw is
        // kept for a later result.
        for (State* state : m_subscribers) {
            // The first state unconditionally after a change; every other
            // one when the image is its own.
            if (m_refreshFirst.exchange(false) || getImageName(state) == imageName)
                targets.push_back(state);
        }
    }
    for (State* state : targets)
        state->refreshImage(true);
}

int URL::subscriberCount() const
{
    KvMutexLocker lock(m_subscriberMutex.get());
    return static_cast<int>(m_subscribers.size());
}

int URL::getLoadingCount() const
{
    KvMutexLocker lock(m_loadingMutex.get());
    return m_loadingCount;
}

void URL::setLoadingCount(int count)
{
    KvMutexLocker lock(m_loadingMutex.get());
    m_loadingCount = std::max(count, 0);
}

void URL::incLoadingCount()
{
    KvMutexLocker lock(m_loadingMutex.get());
    ++m_loadingCount;
}

void URL::decLoadingCount()
{
    KvMutexLocker lock(m_loadingMutex.get());
    // A late result may arrive after stopLoads has set the count to 0. Below zero it would count
    // as a running load in fetchImageResource and block new ones.
    if (m_loadingCount > 0)
        --m_loadingCount;
}

void URL::timerDone(int id)
{
    if (id != c_refreshTimer)
        return;
    update(false);
    // The last state may have left since the timer was started; the next subscription starts it
    // again through onUpdate.
    if (subscriberCount() == 0)
        timerStop(c_refreshTimer);
}
