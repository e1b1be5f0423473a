// The project element of button type "joystick": a two-axis level control.
// Its X axis is the bargraph's level (level code n), its Y axis a second
// level on the next code (n + 1) of the same port; both share the bar's
// range, value type and drag increment. The view (JoystickView) draws the
// current state like a plain button with a cursor at the point the two
// levels give; the JoystickController turns a finger into both levels.
//
// Threads: as Bargraph's; the Y level, its inversion and the cursor's name
// and colour change under the model mutex.
#pragma once

#include "ui/widgets/Bargraph.h"

#include <atomic>

class JoystickView;

class Joystick : public Bargraph {
public:
    enum JoystickToken : int { YInvertToken = 29, CursorNameToken = 41, CursorColourToken = 42 };

    explicit Joystick(Model* parent, TimerManager& timers = programTimers());
    ~Joystick() override;

    // VORPNotification: the X code sets the level, any other the Y level.
    void levelValue(uint16_t port, uint16_t level, const nVariant* value) override;
    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

    // Axis 0 is X, any other Y; without an axis, X's (the bargraph's).
    using Bargraph::getLevelCode;
    uint16_t getLevelCode(int axis) const { return axis == 0 ? m_levelCode.load() : m_yLevelCode.load(); }
    void setLevelCodes(uint16_t code);
    nVariant getSecondLevel() const;
    // Clamped into the range and kept in the level's type; the view follows
    // unless a finger holds the joystick.
    void setSecondLevel(const nVariant& value);
    bool isYInverted() const;
    void setCursorName(const GfString& name);
    GfString getCursorName() const;
    GfRgb getCursorColor() const;
    // The controller moves the cursor while a finger holds the joystick.
    virtual void setCursorPosition(int x, int y);
    JoystickView* getJoystickView() const;

private:
    std::atomic<uint16_t> m_yLevelCode { 0 };
    bool m_yInverted = false;
    nVariant m_yLevel;
    GfString m_cursorName;
    GfRgb m_cursorColor = 0;
    bool m_yRegistered = false;
    uint16_t m_yRegisteredPort = 0;
};
