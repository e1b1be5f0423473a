// The helper's answer to a request: {msgAcked u32, errorCode i32, errnoValue
// i32}. msgAcked names the type of the request answered; errorCode is the
// result of its action and becomes the request's result.
#pragma once

#include "kv/SystemCallProxyMessage.h"

class SystemCallProxyMessageAck : public SystemCallProxyMessage {
public:
    static constexpr uint32_t c_length = c_headerLength + 12;

    SystemCallProxyMessageAck(uint32_t msgAcked, int32_t errorCode, int32_t errnoValue);
    // A shorter answer is taken field by field; missing fields are 0 and
    // reported.
    SystemCallProxyMessageAck(uint32_t totalLength, const uint8_t* payload);

    uint32_t getLength() const override { return c_length; }
    int execNative() override { return 0; }
    uint32_t encode(uint8_t* buffer) const override;

    uint32_t msgAcked() const { return m_msgAcked; }
    // False when the answer was too short to name the request.
    int32_t errorCode() const { return m_errorCode; }
    int32_t errnoValue() const { return m_errnoValue; }

private:
    uint32_t m_msgAcked = 0;
    int32_t m_errorCode = 0;
    int32_t m_errnoValue = 0;
};
