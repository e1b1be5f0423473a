#include "vorp/VorpZigBeeInterface.h"

#include "vorp/VorpZigBeeLog.h"

#include <algorithm>
#include <iterator>

using zigbee::log;
using zigbee::now;

int VorpZigBeeInterface::sendIncap(const char* frame, int length, int retries)
{
    std::lock_guard lock(m_radioLock);
    if ((m_deviceStatus & 3) != 3)
        return 1;
    if (!frame || length <= 0 || length > c_maxIncap)
        return 2;
    if (m_incapPending)
        return 6;
    m_incapTx.assign(frame, frame + length);
    const uint8_t number = m_incapNumber;
    m_incapNumber = m_incapNumber == 0x60 ? 0x20 : uint8_t(m_incapNumber + 0x20);
    m_incapRetries = std::max(retries, 0);
    m_incapSendsLeft = m_incapRetries + 1;
    m_segments.fill(0);
    const int count = (length + c_segmentSize - 1) / c_segmentSize;
    for (int i = 0; i < count; ++i)
        m_segments[size_t(i)] = uint8_t(number | i | (i == count - 1 ? 0x80 : 0));
    m_incapPending = true;
    m_incapDue = now();
    return 0;
}

void VorpZigBeeInterface::transmitIncap()
{
    if (std::all_of(m_segments.begin(), m_segments.end(), [](uint8_t e) { return e == 0; })) {
        m_incapPending = false;
        return;
    }
    if (now() < m_incapDue)
        return;
    if (m_incapSendsLeft <= 0) {
        m_incapPending = false;
        return;
    }
    --m_incapSendsLeft;
    m_incapDue = now() + 2 * m_incapTx.size() + 200;
    const int length = int(m_incapTx.size());
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const uint8_t segment = m_segments[i];
        if (segment == 0)
            continue;
        const int offset = int(i) * c_segmentSize;
        const int size = std::min(c_segmentSize, length - offset);
        if (size <= 0)
            continue;
        // The frame's head, then the segment's bytes, in one buffer of its size.
        const uint8_t head[] = { 0xFF, 0xFD, 0x00, 0x00, 0xFF, nextId(), segment };
        std::vector<uint8_t> d(sizeof head + size_t(size));
        std::copy(std::begin(head), std::end(head), d.begin());
        std::copy(m_incapTx.begin() + offset, m_incapTx.begin() + offset + size, d.begin() + sizeof head);
        queueFrame(CmdIncap, d);
    }
    // Without sends left the acknowledgements still count, but nothing more goes out.
    if (m_incapSendsLeft == 0)
        m_incapPending = false;
}
