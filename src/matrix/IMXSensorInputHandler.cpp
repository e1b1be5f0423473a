#include "matrix/IMXSensorInputHandler.h"

#include "event/SensorEvent.h"
#include "matrix/MatrixProtocolParser.h"

IMXSensorInputHandler::IMXSensorInputHandler(const char* path, uint32_t flagsA, uint32_t flagsB)
    : MatrixInputHandler(path, flagsA, flagsB)
{
    decoder().setPrefix("IMXSensorInputHandler ");
    decoder().noteLeadIns(false);
}

IMXSensorInputHandler::~IMXSensorInputHandler() = default;

void IMXSensorInputHandler::dispatch(MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t length)
{
    if (kind == MatrixFrameDecoder::Kind::Short) {
        if (!dispatchSensor(payload) && !parser().parse(payload))
            processResponse(payload, length);
        return;
    }
    if (!parser().parseExtendedData(payload, length))
        processResponse(payload, length);
}

bool IMXSensorInputHandler::dispatchSensor(const uint8_t* packet)
{
    switch (packet[0]) {
    case MatrixProtocolParser::cLight:
        postEvent(new SensorEvent(Event::LightSensor, static_cast<uint16_t>(packet[1] << 8 | packet[2]), 0));
        return true;
    case MatrixProtocolParser::cMotion: {
        const uint32_t sample = (packet[1] << 8 | packet[2]) + (packet[3] << 8 | packet[4]);
        const bool moving = m_filter.add(sample);
        postEvent(new SensorEvent(Event::MotionSensor, static_cast<uint16_t>(m_filter.getDeviation()), moving ? 1 : 0));
        return true;
    }
    default:
        return false;
    }
}
