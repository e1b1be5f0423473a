// The digital video card of the video expansion box (card type 4, slot 0).
//
// Every operation is one HTTP GET to the box ("http://<host>/<path>?<query>"),
// whose reply is an XML status document read into the card's status values
// (XmlBreakoutBoxParser). The box counts as present while the last request
// of any kind succeeded; a transfer error, a time-out or a reply whose status
// is not 2xx is a failure. The box sends its video as a UDP stream from
// c_streamUrl, which the decoders play.
//
// Locks: the request lock serialises the one libcurl handle and the request
// fields from initRequest to the end of performRequest; the reply is parsed
// afterwards from a copy, outside that lock. The status lock guards the
// status values. Both are recursive. Nothing is called out under either.
#pragma once

#include "media/CardBase.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

typedef void CURL;
struct CurlLibrary;

class CardDigitalVideo : public CardBase {
public:
    static constexpr uint8_t c_type = 4;
    static constexpr int c_inputDvi = 7;
    static constexpr const char* c_defaultHost = "169.254.11.12";
    static constexpr const char* c_streamUrl = "udp://169.254.11.12:5700";
    static constexpr long c_transferTimeoutMs = 2000;
    static constexpr long c_skipRecentMs = 2000;
    // Bounds against a misbehaving box: the reply bytes read, and the values
    // kept under names the reply table does not know.
    static constexpr size_t c_maxReplyBytes = 256 * 1024;
    static constexpr size_t c_maxUnknownValues = 64;

    // The panel's local time for the date request.
    using Clock = std::function<std::tm()>;

    explicit CardDigitalVideo(uint8_t slot, CardManager* manager);
    ~CardDigitalVideo() override;

    GfString getStatusValue(const GfString& key) override;
    void setStatusValue(const GfString& key, const GfString& value) override;
    void clearStatus() override;
    int executeCommand(int id, const char* text) override;
    bool setParameter(int id, const char* text) override;
    bool statusElement(int id, const char* name, const char* value, const char* attribute) override;
    void setVideoRect(int, int, int, int) override { }
    void onBoxFound() override;
    bool checkStatus(bool force) override;
    void setInput(int input) override;
    int setInputResCommand(const char* text) override;
    void queryInput() override { checkStatus(false); }
    void queryResolution() override { checkStatus(false); }
    void startStream(const char* text) override;
    void stopStream() override;
    void setVideoMode(const char* format, const char* resolution) override;
    void setAudioVideoEnable(const GfString& mode) override;
    bool isVideoOnly() override;
    void setVideoInputOnOff(const GfString& value) override;
    GfString queryStream() override;
    void queryStatus(const GfString& key, long messageId) override;
    void printStatus(KvCLIPrinter& printer) override;
    void requestTimeSync() override { m_timeSyncPending = true; }

    int reboot(const char* image);
    int setServer(const char* host);
    int setTimeDate();
    // The setup pages show the status values (through the manager's host).
    void updateSetupInfo();

    GfString getBaseUrl();
    GfString getAudioVideoMode();
    bool timeSyncPending() const { return m_timeSyncPending.load(); }
    // Tests: a driven clock, a longer transfer limit on a loaded machine.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setTransferTimeoutMs(long ms);

    // Adjustments and switches; nothing is sent to the box.
    void incrementAdjustment(int index);
    void decrementAdjustment(int index);
    void setAdjustment(int index, int value);
    int getAdjustment(int index) const;
    static int getMaxAdjustment(int index) { return index == 6 ? 31 : 255; }
    void toggleSwitch(int index);
    int getSwitch(int index) const;

private:
    // The request lock, held from initRequest to the end of performRequest.
    using Request = std::unique_lock<std::recursive_timed_mutex>;
    // A request begun (owns its lock), or one that is not: the box is
    // switched off, or the lock was not had within timeoutMs (-1 waits).
    Request initRequest(const char* path, long timeoutMs);
    int addQueryParam(const char* key, const char* value);
    // The reply's bytes go to reply, copied under the request lock, which is
    // given back before the return.
    bool performRequest(Request& request, std::string& reply);
    int handleServerResponse(const std::string& reply);
    // Around the parse of the first reply after onBoxFound: the names that
    // reply does not carry are dropped after it.
    bool beginReplacingStatus();
    void endReplacingStatus();
    int sendRequest(Request& request);
    bool boxEnabled() const;
    static size_t writeReply(char* data, size_t size, size_t count, void* card);

    int m_adjustments[10] = {};
    int m_switches[2] = {};
    CURL* handle();
    const CurlLibrary* m_library = nullptr;
    CURL* m_curl = nullptr; // made by handle()
    bool m_handleFailed = false;
    long m_transferTimeoutMs = c_transferTimeoutMs;
    GfString m_path;
    GfString m_query;
    std::string m_reply;
    bool m_replyTooLong = false;
    bool m_queryEmpty = true;
    std::atomic<bool> m_timeSyncPending { false };
    char m_errorBuffer[256] = {};
    GfString m_baseUrl;
    std::recursive_timed_mutex m_requestLock;
    std::atomic<int64_t> m_lastRequestMs { 0 };
    std::atomic<bool> m_lastRequestOk { false };
    std::map<GfString, GfString> m_statusValues;
    size_t m_unknownValues = 0;
    std::atomic<bool> m_replaceStatus { false };
    // Under the status lock: the parses replacing the values, and the names
    // (true: not in the reply table) set while one runs.
    int m_replacing = 0;
    std::map<GfString, bool> m_replyNames;
    std::recursive_mutex m_statusLock;
    GfString m_audioVideo { "video" };
    std::mutex m_fieldLock; // base URL and audio/video selection
    Clock m_clock;
};
