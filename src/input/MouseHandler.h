// The base of the pointer devices: one pointer position shared by every
// mouse (two mice move one pointer), clamped to the screen, and posted as
// pointer MouseEvents with the step as second point and the wheel value as
// source. Opening a mouse counts it on the platform's input manager (the
// cursor shows while one is attached); destroying it counts it off.
//
// Threads: each mouse runs on its own thread; the shared position is changed
// and read under one mutex, so two mice never lose each other's steps.
#pragma once

#include "event/EventPoint.h"
#include "input/InputHandler.h"

#include <functional>
#include <mutex>

class MouseHandler : public InputHandler {
public:
    explicit MouseHandler(int packetLength);
    ~MouseHandler() override;

    // The fixed-length packet reader: packetLength bytes, each read until
    // isByteValid accepts it, then processData.
    bool readData() override;
    bool openDevice(const char* path) override;
    // The pointer to (0, 0).
    bool homePointer() override;
    void startInput() override;
    virtual bool configure(int value);
    virtual void postMouseEvent(uint32_t type, const EventPoint& step, uint32_t buttons, int wheel);
    virtual bool isByteValid(uint8_t) { return true; }

    // In place of the settings' screen size (tests); null restores them.
    using ScreenSize = std::function<void(int* width, int* height)>;
    static void setScreenSizeSource(ScreenSize source);
    // The loaded project's size, which stands for an unset screen size
    // setting (the program gives the panel's); null: the platform's screen.
    static void setPanelSize(ScreenSize source);

protected:
    int packetLength() const { return m_packetLength; }

private:
    void fixScreenSize();

    int m_packetLength;
    int m_screenWidth = -1;
    int m_screenHeight = -1;
    bool m_counted = false;

    static std::mutex m_positionMutex;
    static EventPoint m_absolutePos;
};
