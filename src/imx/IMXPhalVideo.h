// The panel's video-input object: the video windows that button states show.
// Fill codes 1 to 4 are the hardware windows 0 to 3 with the key colours K1
// to K4; the media manager's streams (100) and the expansion box's digital
// video (101) show in window 0 behind K1.
#pragma once

#include "phal/PHALVideoRGB.h"

class IMXPhalVideo : public PHALVideoRGB {
public:
    static constexpr int c_streamFill = 100;
    static constexpr int c_boxFill = 101;

    uint32_t getColorGraphic(int fill) override;
    uint8_t getGraphicFillSlot(int fill) override;
};
