#include "media/CardDigitalVideo.h"

#include "base/GZIOMemory.h"
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/StringCommandDispatcher.h"
#include "kv/KvCLIPrinter.h"
#include "kv/kvClock.h"
#include "media/CardManager.h"
#include "media/CurlLibrary.h"
#include "media/XmlBreakoutBoxParser.h"
#include "settings/LocalInfo.h"

#include <cstdio>
#include <iterator>

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
}

const char* modeOfInput(int input)
{
    switch (input) {
    case 0:
    case 1:
    case 2:
        return "COMPOSITE";
    case 3:
        return "SVIDEO";
    case 4:
        return "RGB";
    case 5:
        return "COMPONENT";
    case 6:
        return "DVI";
    default:
        return nullptr;
    }
}

} // namespace

CardDigitalVideo::CardDigitalVideo(uint8_t slot, CardManager* manager)
    : CardBase(slot, manager)
    , m_clock(localNow)
{
    setType(c_type);
    setServer(c_defaultHost);
    this->manager()->setSlotInput(slot, c_inputDvi);
    updateSetupInfo();
}

CardDigitalVideo::~CardDigitalVideo()
{
    if (m_curl != nullptr)
        m_library->easyCleanup(m_curl);
}

void CardDigitalVideo::setTransferTimeoutMs(long ms)
{
    std::lock_guard<std::recursive_timed_mutex> hold(m_requestLock);
    m_transferTimeoutMs = ms;
    if (m_curl != nullptr)
        m_library->easySetopt(m_curl, CURLOPT_TIMEOUT_MS, ms);
}

// Made on the first request, under the request lock: a panel whose box is
// not enabled never opens libcurl.
CURL* CardDigitalVideo::handle()
{
    if (m_curl != nullptr || m_handleFailed)
        return m_curl;
    m_library = CurlLibrary::get();
    m_curl = m_library != nullptr ? m_library->easyInit() : nullptr;
    if (m_curl == nullptr) {
        m_handleFailed = true;
        Logger::Instance()->Log(LogCat::Card, LogLevel::Error, "CardDigitalVideo: curl_easy_init failed");
        return nullptr;
    }
    m_library->easySetopt(m_curl, CURLOPT_WRITEDATA, this);
    m_library->easySetopt(m_curl, CURLOPT_WRITEFUNCTION, &CardDigitalVideo::writeReply);
    m_library->easySetopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    m_library->easySetopt(m_curl, CURLOPT_TIMEOUT_MS, m_transferTimeoutMs);
    m_library->easySetopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // The box speaks plain HTTP on the panel's own link: no redirects
    // elsewhere, no other protocol.
    m_library->easySetopt(m_curl, CURLOPT_PROTOCOLS_STR, "http");
    return m_curl;
}

bool CardDigitalVideo::boxEnabled() const
{
    return LocalInfo::getInstance()->get(&LocalRecord::breakoutBoxEnable) != 0;
}

CardDigitalVideo::Request CardDigitalVideo::initRequest(const char* path, long timeoutMs)
{
    Request request(m_requestLock, std::defer_lock);
    if (!boxEnabled()) {
        m_lastRequestOk = false;
        return request;
    }
    if (timeoutMs < 0)
        request.lock();
    else
        request.try_lock_for(std::chrono::milliseconds(timeoutMs));
    if (!request.owns_lock())
        return request;
    m_path = path;
    m_queryEmpty = true;
    if (handle() != nullptr)
        m_library->easySetopt(m_curl, CURLOPT_HTTPGET, 1L);
    return request;
}

int CardDigitalVideo::addQueryParam(const char* key, const char* value)
{
    if (!boxEnabled() || handle() == nullptr)
        return -1;
    char* escaped = m_library->easyEscape(m_curl, value, 0);
    if (escaped == nullptr)
        return -1;
    if (m_queryEmpty) {
        m_queryEmpty = false;
        m_query.clear();
    } else {
        m_query += "&";
    }
    m_query += key;
    m_query += "=";
    m_query += escaped;
    m_library->free(escaped);
    return 0;
}

bool CardDigitalVideo::performRequest(Request& request, std::string& reply)
{
    m_lastRequestMs = kvCurrentTimeGet();
    GfString url = getBaseUrl() + "/" + m_path;
    m_reply.clear();
    m_replyTooLong = false;
    if (!m_queryEmpty)
        url += "?" + m_query;
    bool ok = false;
    if (handle() != nullptr) {
        m_errorBuffer[0] = '\0';
        m_library->easySetopt(m_curl, CURLOPT_URL, url.c_str());
        const CURLcode code = m_library->easyPerform(m_curl);
        long status = 0;
        m_library->easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        ok = code == CURLE_OK && status >= 200 && status < 300;
        if (!ok)
            Logger::Instance()->Log(LogCat::Card, LogLevel::Warn,
                "CardDigitalVideo::performRequest %s failed: %s (HTTP status %ld)", m_path.c_str(),
                m_errorBuffer[0] ? m_errorBuffer : m_library->easyStrerror(code), status);
    }
    m_lastRequestOk = ok;
    if (ok)
        m_path.clear();
    reply = ok ? m_reply : std::string();
    request.unlock();
    return ok;
}

size_t CardDigitalVideo::writeReply(char* data, size_t size, size_t count, void* card)
{
    auto* self = static_cast<CardDigitalVideo*>(card);
    const size_t bytes = size * count;
    if (self->m_reply.size() + bytes > c_maxReplyBytes) {
        // A reply this long is no status document: the transfer fails.
        self->m_replyTooLong = true;
        return 0;
    }
    self->m_reply.append(data, bytes);
    return bytes;
}

int CardDigitalVideo::handleServerResponse(const std::string& reply)
{
    if (reply.empty()) {
        Logger::Instance()->Log(
            LogCat::Card, LogLevel::Error, "CardDigitalVideo::handleServerResponse(): could not open GZIOMemory");
        return -1;
    }
    GZIOMemory memory(reply.data(), static_cast<int>(reply.size()));
    if (!memory.open(0)) {
        Logger::Instance()->Log(
            LogCat::Card, LogLevel::Error, "CardDigitalVideo::handleServerResponse(): could not open GZIOMemory");
        return -1;
    }
    const bool replacing = beginReplacingStatus();
    XmlBreakoutBoxParser parser(this);
    parser.setDevice(&memory);
    parser.parseFile();
    memory.close();
    if (replacing)
        endReplacingStatus();
    return 0;
}

bool CardDigitalVideo::beginReplacingStatus()
{
    if (!m_replaceStatus.exchange(false))
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    if (m_replacing++ == 0)
        m_replyNames.clear();
    return true;
}

void CardDigitalVideo::endReplacingStatus()
{
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    if (--m_replacing > 0)
        return;
    for (auto it = m_statusValues.begin(); it != m_statusValues.end();)
        it = m_replyNames.count(it->first) != 0 ? std::next(it) : m_statusValues.erase(it);
    m_unknownValues = 0;
    for (const auto& [name, unknown] : m_replyNames)
        m_unknownValues += unknown ? 1 : 0;
    m_replyNames.clear();
}

int CardDigitalVideo::sendRequest(Request& request)
{
    std::string reply;
    if (!boxEnabled()) {
        // Switched off since the request began: its lock goes with it.
        request.unlock();
        m_lastRequestOk = false;
        return -1;
    }
    if (!performRequest(request, reply))
        return -1;
    return handleServerResponse(reply);
}

GfString CardDigitalVideo::getBaseUrl()
{
    std::lock_guard<std::mutex> hold(m_fieldLock);
    return m_baseUrl;
}

GfString CardDigitalVideo::getAudioVideoMode()
{
    std::lock_guard<std::mutex> hold(m_fieldLock);
    return m_audioVideo;
}

int CardDigitalVideo::setServer(const char* host)
{
    if (host == nullptr || *host == '\0')
        return 0;
    GfString base = GfString("http://") + host;
    {
        std::lock_guard<std::mutex> hold(m_fieldLock);
        m_baseUrl = base;
    }
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag, "Setting host to %s", base.c_str());
    manager()->forgetBox();
    return 0;
}

int CardDigitalVideo::setTimeDate()
{
    const std::tm now = m_clock();
    char date[64];
    std::snprintf(date, sizeof date, "%02d%02d%02d%02d%04d.%02d", now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
        now.tm_year + 1900, now.tm_sec);
    Request request = initRequest("util", -1);
    if (!request)
        return -1;
    addQueryParam("date", date);
    const int result = sendRequest(request);
    if (result == 0)
        Logger::Instance()->Print("CardDigitalVideo::setTimeDate() date set to %s", date);
    return result;
}

bool CardDigitalVideo::checkStatus(bool force)
{
    if (m_timeSyncPending && setTimeDate() == 0)
        m_timeSyncPending = false;
    const int64_t elapsed = kvCurrentTimeGet() - m_lastRequestMs.load();
    if (m_lastRequestOk && elapsed < c_skipRecentMs && !force) {
        Logger::Instance()->Print(
            "Skipping check status because a successful command was issued %d ms ago", static_cast<int>(elapsed));
        return m_lastRequestOk;
    }
    if (Request request = initRequest("status", 0))
        sendRequest(request);
    return m_lastRequestOk;
}

// The values of a box found anew are those of its next reply (that of the
// date, as a rule) and of none before; until that reply is read the found
// poll's values stay, so that the master's queries never see them empty.
void CardDigitalVideo::onBoxFound()
{
    m_replaceStatus = true;
    setTimeDate();
}

void CardDigitalVideo::setInput(int input)
{
    Request request = initRequest("setvideomode", -1);
    if (!request)
        return;
    if (const char* mode = modeOfInput(input))
        addQueryParam("mode", mode);
    sendRequest(request);
}

int CardDigitalVideo::setInputResCommand(const char* text)
{
    Logger* log = Logger::Instance();
    log->Print("%s %d %s", "setInputResCommand", getSlot(), text);
    int width = 0;
    int height = 0;
    int rate = 0;
    char word[16] = "";
    std::sscanf(text, "%dx%d@%d %15s", &width, &height, &rate, word);
    log->Print("setInputResCommand width=%d height=%d rate=%d %s", width, height, rate, word);
    if (Request request = initRequest("setvideomode", -1))
        sendRequest(request);
    return 0;
}

void CardDigitalVideo::startStream(const char* text)
{
    const GfString value = text != nullptr && *text != '\0' ? GfString(text) : getAudioVideoMode();
    Request request = initRequest("stream", -1);
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag, "CardDigitalVideo::startStream %s (requesting %s)",
        text ? text : "", value.c_str());
    if (!request)
        return;
    addQueryParam("start", value.c_str());
    if (sendRequest(request) < 0)
        Logger::Instance()->Print(">>>> Failed to execute Curl command!!");
}

void CardDigitalVideo::stopStream()
{
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag, ">>>> CardDigitalVideo::stopStream");
    Request request = initRequest("stream", -1);
    if (!request)
        return;
    addQueryParam("stop", "1");
    sendRequest(request);
}

void CardDigitalVideo::setVideoMode(const char* format, const char* resolution)
{
    Logger::Instance()->Print(">>>> CardDigitalVideo::setVideoMode format=[%s], resolution=[%s]", format, resolution);
    Request request = initRequest("video", -1);
    if (!request)
        return;
    addQueryParam("format", format);
    addQueryParam("resolution", resolution);
    manager()->host()->restartStream(GfString(c_streamUrl));
    sendRequest(request);
}

void CardDigitalVideo::setVideoInputOnOff(const GfString& value)
{
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag,
        "CardDigitalVideo::setVideoInputOnOff Setting video input to [%s]", value.c_str());
    Request request = initRequest("util", -1);
    if (!request)
        return;
    addQueryParam("input", value.c_str());
    sendRequest(request);
}

int CardDigitalVideo::reboot(const char* image)
{
    Request request = initRequest("reboot", -1);
    if (!request)
        return 0;
    if (image != nullptr && *image != '\0')
        addQueryParam("image", image);
    if (sendRequest(request) == 0)
        Logger::Instance()->Print("CardDigitalVideo::reboot image=%s", image ? image : "");
    return 0;
}

void CardDigitalVideo::setAudioVideoEnable(const GfString& mode)
{
    std::lock_guard<std::mutex> hold(m_fieldLock);
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag,
        "CardDigitalVideo::setAudioVideoEnable Changing setting from [%s] to [%s]", m_audioVideo.c_str(), mode.c_str());
    if (mode == m_audioVideo)
        return;
    if (mode == "video" || mode == "audio" || mode == "both")
        m_audioVideo = mode;
    else
        Logger::Instance()->Log(LogCat::Card, LogLevel::Warn,
            "CardDigitalVideo::setAudioVideoEnable Invalid option [%s] specified", mode.c_str());
}

bool CardDigitalVideo::isVideoOnly()
{
    return getAudioVideoMode() == "video";
}

GfString CardDigitalVideo::queryStream()
{
    const GfString stream = manager()->host()->currentStream();
    Logger::Instance()->Print("CardDigitalVideo::queryStream: current stream is %s", stream.c_str());
    return stream;
}

void CardDigitalVideo::queryStatus(const GfString& key, long messageId)
{
    const GfString value = getStatusValue(key);
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag,
        "CardDigitalVideo::queryStatus %s=[%s], msgId=[%ld], Sending custom event Type %d...", key.c_str(),
        value.c_str(), messageId, CardManager::c_statusEvent);
    nStringVariant text(1);
    text.assign(value.data(), value.size());
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        1, 0, CardManager::c_statusEvent, 0, static_cast<int32_t>(messageId), 0, 0, &text);
}

GfString CardDigitalVideo::getStatusValue(const GfString& key)
{
    if (!boxEnabled())
        return {};
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    const auto found = m_statusValues.find(key);
    return found == m_statusValues.end() ? GfString() : found->second;
}

void CardDigitalVideo::setStatusValue(const GfString& key, const GfString& value)
{
    if (key.empty())
        return;
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    m_statusValues[key] = value;
}

void CardDigitalVideo::clearStatus()
{
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    m_statusValues.clear();
    m_unknownValues = 0;
}

bool CardDigitalVideo::statusElement(int id, const char* name, const char* value, const char* attribute)
{
    (void)attribute;
    if (name == nullptr || *name == '\0')
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    if (id == 0 && m_statusValues.find(name) == m_statusValues.end()) {
        // Names the reply table does not know are kept, but only so many:
        // a box that sends ever new names must not grow the map without end.
        if (m_unknownValues >= c_maxUnknownValues)
            return false;
        ++m_unknownValues;
    }
    if (m_replacing > 0)
        m_replyNames.emplace(GfString(name), id == 0);
    setStatusValue(GfString(name), GfString(value ? value : ""));
    return true;
}

void CardDigitalVideo::printStatus(KvCLIPrinter& printer)
{
    if (!boxEnabled()) {
        printer.print("Breakout box disabled in setup.\r\n");
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_statusLock);
    if (m_statusValues.empty()) {
        printer.print("No status values received. Breakout box not responding.\r\n");
        return;
    }
    for (const auto& [key, value] : m_statusValues)
        printer.print("%s=%s\r\n", key.c_str(), value.c_str());
}

int CardDigitalVideo::executeCommand(int id, const char* text)
{
    Logger::Instance()->Print("CardDigitalVideo::executeCommand cmd=%d parm=%s", id, text);
    switch (id) {
    case Reboot:
        return reboot(text);
    case Server:
        return setServer(text);
    case Url:
        if (Request request = initRequest(text, -1))
            sendRequest(request);
        return 0;
    default:
        return 0;
    }
}

bool CardDigitalVideo::setParameter(int id, const char* text)
{
    Logger* log = Logger::Instance();
    log->Print("CardDigitalVideo::setParameter: %d/%s", id, text);
    if (id >= 2 && id <= 34) {
        log->Print("CardDigitalVideo::setParameter: handle parm %d/%s", id, text);
        return true;
    }
    log->Print("CardDigitalVideo::unknown parameter! %d/%s", id, text);
    return false;
}

void CardDigitalVideo::updateSetupInfo()
{
    manager()->host()->updateCardInfo(getSlot(), this);
}

void CardDigitalVideo::incrementAdjustment(int index)
{
    if (index < 0 || index > 9)
        return;
    int& value = m_adjustments[index];
    value = value >= getMaxAdjustment(index) ? 0 : value + 1;
}

void CardDigitalVideo::decrementAdjustment(int index)
{
    if (index < 0 || index > 9)
        return;
    int& value = m_adjustments[index];
    value = value <= 0 ? getMaxAdjustment(index) : value - 1;
}

void CardDigitalVideo::setAdjustment(int index, int value)
{
    if (index < 0 || index > 9)
        return;
    m_adjustments[index] = index == 6 && value > 31 ? 31 : value;
}

int CardDigitalVideo::getAdjustment(int index) const
{
    return index >= 0 && index <= 9 ? m_adjustments[index] : 0;
}

void CardDigitalVideo::toggleSwitch(int index)
{
    if (index == 0 || index == 1)
        m_switches[index] = m_switches[index] != 0 ? 0 : 1;
}

int CardDigitalVideo::getSwitch(int index) const
{
    return index == 0 || index == 1 ? m_switches[index] : 0;
}
