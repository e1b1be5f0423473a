// A test's calibration host, installed as the program's for the scope; the
// default comes back at its end.
#pragma once

#include "input/CalibrationHost.h"

class InstalledCalibrationHost {
public:
    explicit InstalledCalibrationHost(CalibrationHost& host) { CalibrationHost::install(&host); }
    ~InstalledCalibrationHost() { CalibrationHost::install(nullptr); }
    InstalledCalibrationHost(const InstalledCalibrationHost&) = delete;
    InstalledCalibrationHost& operator=(const InstalledCalibrationHost&) = delete;
};
