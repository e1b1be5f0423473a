#include "matrix/MatrixFrame.h"

uint8_t MatrixFrame::checksum(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

std::array<uint8_t, MatrixFrame::c_shortFrameSize> MatrixFrame::shortFrame(const uint8_t payload[c_payloadSize])
{
    std::array<uint8_t, c_shortFrameSize> frame {};
    frame[0] = c_shortLeadIn;
    for (size_t i = 0; i < c_payloadSize; ++i)
        frame[1 + i] = payload[i];
    frame[7] = checksum(payload, c_payloadSize);
    return frame;
}

std::vector<uint8_t> MatrixFrame::extendedFrame(const uint8_t* payload, size_t length)
{
    if (length > c_maxSentPayload)
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(length + 4);
    frame.push_back(c_extendedLeadIn);
    frame.push_back(static_cast<uint8_t>(length >> 8));
    frame.push_back(static_cast<uint8_t>(length));
    frame.insert(frame.end(), payload, payload + length);
    frame.push_back(checksum(payload, length));
    return frame;
}
