#include "vorp/VorpZigBeeInterface.h"

#include "vorp/VorpZigBeeLog.h"

#include <algorithm>
#include <chrono>
#include <thread>

using zigbee::log;
using zigbee::now;

namespace {

uint16_t crc16(const uint8_t* p, int n)
{
    uint16_t crc = 0;
    for (int i = 0; i < n; ++i) {
        crc = uint16_t(crc ^ (p[i] << 8));
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

} // namespace

void VorpZigBeeInterface::meshDownload(const uint8_t* image, int length)
{
    std::lock_guard lock(m_radioLock);
    if (!image || length <= 0 || length > c_maxImage) {
        kvLogError(log(), "ZigBee firmware image of %d bytes refused", length);
        return;
    }
    m_image.assign(image, image + length);
    m_xmodemPosition = 0;
    m_xmodemBlock = 1;
    m_xmodemDone = false;
}

void VorpZigBeeInterface::writeMenuChoice()
{
    writeByte('1');
    writeByte('\r');
    writeByte('\n');
    flush();
}

void VorpZigBeeInterface::startDownload()
{
    std::lock_guard lock(m_radioLock);
    if (!(m_status & StXmodem)) {
        reboot();
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        m_txQueue.clear();
        sendCommand(3, 4);
        m_status &= uint8_t(~StAwaitingAck);
        transmitMessage();
        m_status |= StXmodem;
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    }
    writeMenuChoice();
}

void VorpZigBeeInterface::sendXmodemBlock()
{
    uint8_t block[3 + c_xmodemBlock + 2] {};
    block[0] = 0x01;
    block[1] = m_xmodemBlock;
    block[2] = uint8_t(~m_xmodemBlock);
    const int size = std::min<int>(c_xmodemBlock, int(m_image.size()) - m_xmodemPosition);
    if (size > 0)
        std::copy_n(m_image.begin() + m_xmodemPosition, size, block + 3);
    const uint16_t crc = crc16(block + 3, c_xmodemBlock);
    block[3 + c_xmodemBlock] = uint8_t(crc >> 8);
    block[4 + c_xmodemBlock] = uint8_t(crc);
    for (uint8_t b : block)
        writeByte(b);
    flush();
}

void VorpZigBeeInterface::serviceXmodem()
{
    if (m_image.empty())
        return;
    uint8_t last = 0;
    while (!isRxEmpty())
        last = readByte();
    if (m_xmodemDone)
        return;
    switch (last) {
    case 0:
        return;
    case 0x06:
        m_xmodemPosition += c_xmodemBlock;
        ++m_xmodemBlock;
        if (m_xmodemPosition >= int(m_image.size())) {
            writeByte(0x04);
            flush();
            kvLogInfo(log(), "ZigBee radio firmware of %zu bytes sent", m_image.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
            m_xmodemDone = true;
            m_image.clear();
            resetState();
            queueStatus(XmodemBlockAccepted);
            return;
        }
        queueStatus(XmodemBlockAccepted);
        sendXmodemBlock();
        return;
    case 0x15:
        sendXmodemBlock();
        return;
    case 0x43:
        m_xmodemPosition = 0;
        m_xmodemBlock = 1;
        sendXmodemBlock();
        return;
    default:
        writeMenuChoice();
        return;
    }
}
