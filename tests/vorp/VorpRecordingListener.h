// A device listener that writes down every call as one line of text, so a
// test compares what the application heard with a list.
#pragma once

#include "vorp/VorpListener.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingListener : public VorpListener {
public:
    void onChannelEvent(uint16_t port, uint16_t channel, bool on) override
    {
        add("channel " + n(port) + " " + n(channel) + (on ? " on" : " off"));
    }
    void onLevelEvent(uint16_t port, uint16_t level, const VorpLevelValue& value) override
    {
        add("level " + n(port) + " " + n(level) + " type=" + n(value.getType()) + " value=" + n(value.toInt()));
    }
    void onStringEvent(uint16_t port, const VorpString& text) override { add("string " + n(port) + " " + show(text)); }
    void onCommandEvent(uint16_t port, const VorpString& text) override
    {
        add("command " + n(port) + " " + show(text));
    }
    void onBlinkEvent(bool ledOn, const std::tm& t) override { add("blink " + n(ledOn) + " " + time(t)); }
    void onRebootEvent(uint16_t value) override { add("reboot " + n(value)); }
    void onOnlineEvent(uint8_t state) override { add("online " + n(state)); }
    void onDeviceNumber(uint16_t system, uint16_t device) override { add("number " + n(system) + " " + n(device)); }
    void onDynamicAddress(uint16_t device) override { add("dynamic " + n(device)); }
    void onTimeDateEvent(const std::tm& t) override { add("time " + time(t)); }
    void onIdentifyModeEvent(uint8_t flags, uint16_t wordB, uint16_t wordA, const VorpString& text) override
    {
        add("identify " + n(flags) + " " + n(wordB) + " " + n(wordA) + " " + show(text));
    }
    int onSerialNumber(const uint8_t* serial, int length) override
    {
        add("serial " + std::string(reinterpret_cast<const char*>(serial), size_t(length)));
        return serialResult;
    }
    void onMasterStatus(uint16_t port, const char* text) override { add("status " + n(port) + " " + text); }
    void onStandbyResponse(uint8_t value) override { add("standby-response " + n(value)); }
    void onGoToStandby(uint8_t value) override { add("go-to-standby " + n(value)); }
    void onStandbyPingResponse(uint16_t wordA, const std::tm& t, uint16_t wordB, const uint8_t*, int count) override
    {
        add("standby-ping " + n(wordA) + " " + time(t) + " " + n(wordB) + " +" + n(count));
    }
    void onPingRequest() override { add("ping"); }

    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }
    // The calls of one kind ("online", "channel" ...), in order.
    std::vector<std::string> take(const std::string& kind)
    {
        std::vector<std::string> out;
        for (auto& call : take())
            if (call.compare(0, kind.size() + 1, kind + " ") == 0)
                out.push_back(call);
        return out;
    }

    int serialResult = 0;

private:
    static std::string n(long v) { return std::to_string(v); }
    // 8-bit texts as they are; 16-bit ones as their byte count.
    static std::string show(const VorpString& text)
    {
        if (text.type() != 1)
            return "wide:" + n(long(text.length()));
        return "'" + std::string(text.text(), text.length()) + "'";
    }
    static std::string time(const std::tm& t)
    {
        char out[64];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d wday=%d", t.tm_year + 1900, t.tm_mon + 1,
            t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday);
        return out;
    }
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
