// The operating-system layer's message: a byte buffer with its length, the
// time it was made and a retry count. Protocol packets and the work items of
// the media, transition and layout threads derive from it and travel through
// KvMsgQueue by pointer; whoever holds the pointer owns the message.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct KvLogger;

class KvMsg {
public:
    static constexpr uint16_t c_defaultLength = 2000;

    // A buffer of length bytes, filled from data when both are given (the
    // contents are not initialised otherwise).
    KvMsg(const char* data, uint16_t length);
    // A copy of the other's bytes; without another message a buffer of the
    // default length. Stamp and retry count are new.
    explicit KvMsg(const KvMsg* other);
    explicit KvMsg(uint16_t length);
    KvMsg();
    virtual ~KvMsg();
    KvMsg(const KvMsg&) = delete;
    KvMsg& operator=(const KvMsg&) = delete;

    // The kind of message; derived kinds return their own code.
    virtual int getType() const { return 0; }
    virtual bool validateMsg() { return true; }
    virtual void setChecksum() { }

    // The message and its bytes in hex, eight to a line, at debug level on the
    // given logger (the class logger "comps.kvMsg" when null).
    void printMsg(KvLogger* logger = nullptr) const;

    char* getData() { return m_data.get(); }
    const char* getData() const { return m_data.get(); }
    uint16_t getLength() const { return m_length; }
    // Milliseconds of kvCurrentTimeGet at construction; derived messages may
    // put a deadline here (KvMsgQueue::checkTimeout).
    uint64_t getTimeStamp() const { return m_stamp; }
    void setTimeStamp(uint64_t ms) { m_stamp = ms; }
    int getRetryCount() const { return m_retries; }
    void setRetryCount(int retries) { m_retries = retries; }

    static uint64_t getCurrentTime();
    // Messages alive in the process.
    static long getMsgCount() { return s_count.load(std::memory_order_relaxed); }
    static KvLogger* logger();

private:
    void allocate(uint16_t length);

    std::unique_ptr<char[]> m_data;
    uint16_t m_length = 0;
    uint64_t m_stamp = 0;
    int m_retries = 0;

    static std::atomic<long> s_count;
};
