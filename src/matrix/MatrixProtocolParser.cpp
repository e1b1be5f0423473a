#include "matrix/MatrixProtocolParser.h"

#include "base/Logger.h"
#include "event/IrEvent.h"
#include "event/NfcEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "matrix/MatrixInputHandler.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

PowerManager* powerManager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getPowerManager() : nullptr;
}

} // namespace

int MatrixProtocolParser::lightLevel(uint16_t raw)
{
    if (raw == 0)
        return 0;
    const double reading = static_cast<float>(raw);
    int level;
    if (raw <= 5)
        level = static_cast<int>(reading * 3.0) - 2;
    else
        level = static_cast<int>(std::log(reading) * 100.0 / 6.214608098422191) - 10;
    return std::clamp(level, 0, 100);
}

bool MatrixProtocolParser::parse(const uint8_t* packet)
{
    switch (packet[0]) {
    case cAck:
        return true;
    case cIr:
        processIR(packet);
        return true;
    case cButton:
        processButton(packet);
        return true;
    case cExtButton:
        processExtButton(packet);
        return true;
    case cLight: {
        const uint16_t raw = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
        m_handler.postEvent(new SensorEvent(Event::LightSensor, static_cast<uint16_t>(lightLevel(raw)), raw));
        return true;
    }
    case cMotion:
        m_handler.postEvent(new SensorEvent(Event::MotionSensor, packet[1], packet[2]));
        return true;
    case cConnect:
        processConnect(packet);
        return true;
    case cPosition:
        processPosition(packet);
        return true;
    case cPing:
        processPing(packet);
        return true;
    default:
        return false;
    }
}

void MatrixProtocolParser::processIR(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processIR pt=%d ch=%d st=%d", packet[1], packet[2], packet[3]);
    m_handler.postEvent(new IrEvent(Event::IrCode, packet[1], packet[2], packet[3] != 0 ? 1 : 0));
}

void MatrixProtocolParser::processButton(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processButton sensor st=%d", packet[1]);
    // State 2: the touch only woke the panel.
    if (packet[1] == 2) {
        m_handler.setTouchedOnWake(true);
        return;
    }
    m_handler.setTouchedOnWake(false);
    m_handler.postEvent(new SensorEvent(Event::SensorButton, packet[1], 1));
}

void MatrixProtocolParser::processExtButton(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processExtButton id=%d st=%d", packet[1], packet[2]);
    m_handler.postEvent(
        new SensorEvent(packet[2] != 0 ? Event::ExtButtonPress : Event::ExtButtonRelease, packet[1], 1));
}

void MatrixProtocolParser::processConnect(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processConnect st=%d", packet[1]);
    if (PowerManager* power = powerManager()) {
        if (packet[1] != 0)
            power->dockedNotify();
        else
            power->undockedNotify();
    }
    m_handler.postEvent(new SensorEvent(Event::Connection, packet[1], 1));
}

void MatrixProtocolParser::processPosition(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processPosition id=%d FlippedUp=%d", packet[1], packet[2]);
    m_handler.postEvent(new PositionEvent(Event::Position, packet[1], packet[2] != 0 ? 1 : 0));
}

void MatrixProtocolParser::processPing(const uint8_t* packet)
{
    Logger::Instance()->Print("MatrixProtocolParser::processPing");
    const uint8_t pong[] = { static_cast<uint8_t>(cPong), packet[1], packet[2], packet[3], packet[4], 0 };
    m_handler.sendPacket(pong);
}

bool MatrixProtocolParser::parseExtendedData(const uint8_t* payload, size_t length)
{
    if (length == 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "MatrixProtocolParser::parseExtendedData: empty frame");
        return true;
    }
    switch (payload[0]) {
    case 1: {
        const std::string text(reinterpret_cast<const char*>(payload + 1), length - 1);
        Logger::Instance()->Print("MatrixLog: [%s]", text.c_str());
        return true;
    }
    case 7:
        processNfc(payload, length);
        return true;
    case 0x83:
        if (PowerManager* power = powerManager())
            power->extendedData(payload + 1, length - 1);
        return true;
    case 0x85:
        Logger::Instance()->Print("NvWrite: len=%d st=%d", length > 1 ? payload[1] : 0, length > 2 ? payload[2] : 0);
        return true;
    default:
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Diag, "MatrixProtocolParser::parseExtendedData: cmd[0x%X]", payload[0]);
        return false;
    }
}

// The record's own length byte is checked against what arrived: a longer
// claim would hand the event bytes from past the frame.
void MatrixProtocolParser::processNfc(const uint8_t* payload, size_t length)
{
    Logger::Instance()->Print("MatrixProtocolParser::processNfc");
    if (length < 4 || static_cast<size_t>(payload[3]) > length - 4) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error,
            "MatrixProtocolParser::processNfc: record length %d does not fit a frame of %zu bytes",
            length >= 4 ? payload[3] : -1, length);
        return;
    }
    m_handler.postEvent(new NfcEvent(Event::Nfc, payload[1], payload[2], payload + 4, payload[3]));
}
