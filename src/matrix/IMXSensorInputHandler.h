// The handler of the separate sensor board's line: light readings go out as
// raw light events, motion readings through the variance filter; everything
// else is the protocol parser's, as on the main link. There is no touch path
// here: a touch packet is a reply like any other.
#pragma once

#include "matrix/IMXSensorFilter.h"
#include "matrix/MatrixInputHandler.h"

class IMXSensorInputHandler : public MatrixInputHandler {
public:
    IMXSensorInputHandler(const char* path, uint32_t flagsA, uint32_t flagsB);
    ~IMXSensorInputHandler() override;

    void dispatch(MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t length) override;
    IMXSensorFilter& filter() { return m_filter; }

private:
    bool dispatchSensor(const uint8_t* packet);

    IMXSensorFilter m_filter;
};
