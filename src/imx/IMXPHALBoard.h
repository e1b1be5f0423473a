// The board capabilities of the i.MX panels: one fixed row per board type
// (0 to 16); any other type has no sensor link, LEDs or camera and the
// 800 x 480 screen. The platform answers its capability queries from here,
// so no other code needs the board type.
#pragma once

class IMXPHALBoard {
public:
    enum class Camera { None, Always, Upright };

    struct Row {
        bool sensorLink; // light and motion sensors on the serial sensor board
        bool taveloS;
        bool liftPanel;
        bool externalLeds;
        Camera camera;
        int screenWidth;
        int screenHeight;
        int touchWidth;
        int touchHeight;
    };

    static constexpr int c_refreshRate = 60;

    // The row of the board type; the neutral row for any other type.
    static const Row& row(int boardType);
};
