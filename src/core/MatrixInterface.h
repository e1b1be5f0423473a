// The sensor microcontroller's functions as setup pages and other subsystems
// reach them, without knowing the class behind them. The application's
// registry holds it (App::getMatrixInterface / App::setMatrixInterface). This
// base is what a panel without the microcontroller gets: every operation logs
// that the component is missing and answers 0; the matrix library's input
// manager implements them over the serial link.
#pragma once

#include <cstdint>

class MatrixInterface {
public:
    virtual ~MatrixInterface() = default;

    virtual int setVolume(int level);
    virtual int controlLed(int id, int onTime, int offTime, int repeat, int state);
    virtual int setContrast(int level);
    virtual int setMotionSensitivity(int level);
    virtual int setBackLightIntensity(int level);
    virtual int getTouchedOnWake();
    virtual int endCalibrationData(int /*pressure*/, int /*resistance*/) { return 0; }
    virtual int requestCalibrationData() { return 0; }
    // Whether the touch is measured by the HCS12 microcontroller, which takes
    // the touch sensitivity from the panel; a board without it has none.
    virtual bool isHcs12() const { return false; }
};
