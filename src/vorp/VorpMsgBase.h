// The queued-message base of the protocol library: a byte buffer with the time
// at which the message falls due and the retries it has left.
// FIXME: stands in for the runtime layer's KvMsg until that lands; the message
// classes then derive from KvMsg and this header goes.
#pragma once

#include <cstdint>

struct KvLogger;

class VorpMsgBase {
public:
    static constexpr uint16_t c_defaultSize = 2000;

    VorpMsgBase();
    explicit VorpMsgBase(uint16_t size);
    VorpMsgBase(const uint8_t* buffer, uint16_t size);
    // A null source gives an empty message of the default size.
    explicit VorpMsgBase(const VorpMsgBase* other);
    virtual ~VorpMsgBase();
    VorpMsgBase(const VorpMsgBase&) = delete;
    VorpMsgBase& operator=(const VorpMsgBase&) = delete;

    virtual int getType() const { return 0; }
    virtual bool validateMsg() { return true; }
    virtual void setChecksum() {}

    uint8_t* getBuffer() const { return m_buffer; }
    uint16_t getSize() const { return m_size; }
    uint64_t getTime() const { return m_time; }
    void setTime(uint64_t time) { m_time = time; }
    uint8_t getRetryCount() const { return m_retryCount; }
    void setRetryCount(uint8_t count) { m_retryCount = count; }

    static KvLogger* log();

protected:
    // Replaces the buffer by a zeroed one of the given size; null for size 0
    // or when memory is short.
    void allocate(uint16_t size);

    uint8_t* m_buffer = nullptr;
    uint16_t m_size = 0;
    uint64_t m_time = 0;
    uint8_t m_retryCount = 0;
};
