// Routers and elements that write every call they get into one shared log, so
// a test sees the order across objects; each may run a hook inside a call to
// re-enter the dispatchers.
#pragma once

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/AddressElement.h"
#include "event/Router.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchCallLog {
public:
    void add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

inline std::string dispatchText(const nStringVariant* text)
{
    return text ? std::string(text->view()) : std::string("null");
}

inline std::string dispatchCall(
    const std::string& who, const char* what, std::initializer_list<long> args, const std::string& tail = {})
{
    std::string call = who + "." + what + "(";
    bool first = true;
    for (long a : args) {
        call += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    if (!tail.empty())
        call += (first ? "" : ",") + tail;
    return call + ")";
}

// Names the calls of a fake and runs its hook after each.
class DispatchRecorder {
public:
    DispatchRecorder(std::string name, DispatchCallLog& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    const std::string& name() const { return m_name; }
    // Runs inside every call, after it was logged.
    std::function<void()> hook;

protected:
    void record(const std::string& call)
    {
        m_log.add(call);
        if (hook)
            hook();
    }

    std::string m_name;
    DispatchCallLog& m_log;
};

class DispatchTestRouter : public Router, public DispatchRecorder {
public:
    using DispatchRecorder::DispatchRecorder;

    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        record(dispatchCall(m_name, "channelInput", { port, channel, state }));
    }
    void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        record(dispatchCall(m_name, "channelOutput", { port, channel, state }));
    }
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*) override
    {
        record(dispatchCall(m_name, "levelInput", { port, level, value->toInt() }));
    }
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        record(dispatchCall(m_name, "stringInput", { port }, dispatchText(text)));
        return result;
    }
    int commandInput(uint16_t port, const nStringVariant* text) override
    {
        record(dispatchCall(m_name, "commandInput", { port }, dispatchText(text)));
        return result;
    }
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        record(dispatchCall(
            m_name, "customEvent", { port, address, eventId, flag, value1, value2, value3 }, dispatchText(text)));
        return result;
    }
    int miscCommunication(int request, void* data, const char* text) override
    {
        record(dispatchCall(m_name, "miscCommunication", { request }, text ? text : "null"));
        if (answer && data)
            answer(request, data);
        return 0;
    }

    int result = 0;
    // Fills the data of a request.
    std::function<void(int, void*)> answer;
};

class DispatchTestElement : public AddressElement, public DispatchRecorder {
public:
    DispatchTestElement(std::string name, DispatchCallLog& log, AddressElement* parent = nullptr)
        : DispatchRecorder(std::move(name), log)
        , m_parent(parent)
    {
    }

    void channelState(uint16_t port, uint16_t channel, int state) override
    {
        record(dispatchCall(m_name, "channelState", { port, channel, state }));
    }
    void levelPending(uint16_t port, uint16_t level) override
    {
        record(dispatchCall(m_name, "levelPending", { port, level }));
    }
    void levelValue(uint16_t port, uint16_t level, const nVariant* value) override
    {
        record(dispatchCall(m_name, "levelValue", { port, level, value->toInt() }));
    }
    void stringReceived(uint16_t port, const nStringVariant* text) override
    {
        record(dispatchCall(m_name, "stringReceived", { port }, dispatchText(text)));
    }
    void command(uint16_t port, const nStringVariant* text) override
    {
        record(dispatchCall(m_name, "command", { port }, dispatchText(text)));
    }
    void executeCommand(CommandData&) override { record(m_name + ".executeCommand"); }
    void executeStateCommand(int state, CommandData&) override
    {
        record(dispatchCall(m_name, "executeStateCommand", { state }));
    }
    AddressElement* getParent() const override { return m_parent; }

private:
    AddressElement* m_parent;
};

// A hook that runs its function the first time only.
inline std::function<void()> dispatchOnce(std::function<void()> fn)
{
    auto done = std::make_shared<bool>(false);
    return [fn = std::move(fn), done] {
        if (*done)
            return;
        *done = true;
        fn();
    };
}

inline nVariant dispatchLevel(uint8_t value)
{
    nVariant v;
    v.setUByte(value);
    return v;
}

inline nStringVariant dispatchString(const char* text, uint32_t type = 1)
{
    nStringVariant s(1);
    s = text;
    s.type = type;
    return s;
}

// Full detail on the given log categories for one scope, then as before.
class DispatchLogDetail {
public:
    explicit DispatchLogDetail(std::initializer_list<int> categories)
    {
        for (int category : categories) {
            KvLogger* logger = Logger::Instance()->categoryLogger(category);
            m_saved.push_back({ logger, kvLogGetLevel(logger) });
            kvLogSetLevel(logger, 5);
        }
    }
    ~DispatchLogDetail()
    {
        for (const auto& [logger, level] : m_saved)
            kvLogSetLevel(logger, level);
    }
    DispatchLogDetail(const DispatchLogDetail&) = delete;
    DispatchLogDetail& operator=(const DispatchLogDetail&) = delete;

private:
    std::vector<std::pair<KvLogger*, int>> m_saved;
};
