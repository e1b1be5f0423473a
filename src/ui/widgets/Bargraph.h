// The project element of button type "bargraph": a button that shows one level
// of the master as a bar filled up to the level and, unless it is display
// only, lets the user set the level by touching, dragging or ramping the bar.
// The level is kept in its own value type and clamped into the range; the
// view (BargraphView) turns it into the bar's boundary, and the view's level
// controller (LevelController) follows a finger and sends the level on.
// MultiStateBargraph and Joystick derive from it.
//
// `inverted` is in pixel terms once realized: a vertical bar that the
// designer did not invert fills from the bottom, against the growing y.
//
// Threads: levels from the master arrive on the dispatcher's thread, commands
// on the command parser, the controller's values on a level worker; the
// shared fields change under the model mutex and the view is told after it
// is released. levelHeld and touchOwner are atomics the controller sets.
#pragma once

#include "base/GfString.h"
#include "base/nVariant.h"
#include "graphics/GfRgb.h"
#include "ui/widgets/Button.h"

#include <array>
#include <atomic>
#include <cstdint>

class BargraphView;
class GfImage;

class Bargraph : public Button {
public:
    enum Direction : uint32_t { Horizontal = 0, Vertical = 1, TouchMap = 2 };
    // Token ids of the button tag table that a bargraph takes.
    enum BargraphToken : int {
        DirectionToken = 12,
        LevelCodeToken = 17,
        LevelPortToken = 20,
        ValueTypeToken = 25,
        RangeLowToken = 26,
        RangeHighToken = 27,
        InvertToken = 28,
        RampUpToken = 31,
        RampDownToken = 32,
        FunctionToken = 38,
        SliderNameToken = 43,
        SliderColourToken = 44,
        LevelUpToken = 53,
        LevelDownToken = 54,
        DragIncrementToken = 72
    };
    // Command ids.
    enum BargraphCommand : uint32_t {
        SetRangeLow = 47,
        SetRangeHigh = 48,
        SetDragIncrement = 49,
        SetInvert = 50,
        SetSliderName = 51,
        SetSliderColour = 52
    };

    explicit Bargraph(Model* parent, TimerManager& timers = programTimers());
    ~Bargraph() override;

    // VORPNotification: the channel's state plays no part in a bar.
    void channelState(uint16_t port, uint16_t channel, int state) override;
    void levelValue(uint16_t port, uint16_t level, const nVariant* value) override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    // The bar shows two states at once: any state's change redraws it.
    void redrawState(State* state) override;
    uint16_t getLevelPort() const override;
    void setLevelRamp(uint16_t ms, bool up) override;
    uint16_t getLevelRamp(bool up) const override;

    // The value clamped into the range (the low end tested first) and kept in
    // the level's type; the view follows unless a finger holds the bar.
    virtual void setLevel(const nVariant& value);
    nVariant getLevel() const;
    void setLevelType(uint32_t type);
    // The narrowest type for the range; nothing when low is above high.
    void chooseLevelType();
    static uint32_t levelTypeFor(int64_t low, int64_t high);
    // The controller moves the bar while a finger holds it.
    virtual void setLevelPosition(float position);
    void setSliderName(const GfString& name);

    // The range and the flags the view and the controller read.
    struct Range {
        int64_t low = 0;
        int64_t high = 255;
        uint32_t type = eVariantUByte;
        int64_t dragIncrement = 255;
        bool inverted = false;
    };
    Range getRange() const;
    int64_t getRangeLow() const { return getRange().low; }
    int64_t getRangeHigh() const { return getRange().high; }
    bool isInverted() const;
    uint32_t getDirection() const { return m_direction.load(); }
    bool isDisplayOnly() const { return m_displayOnly.load(); }
    bool returnsToCenter() const { return m_returnToCenter.load(); }
    bool isDragMode() const { return m_dragMode.load(); }
    uint16_t getLevelCode() const override { return m_levelCode.load(); }
    GfString getSliderName() const;
    GfRgb getSliderColor() const;
    uint32_t getLevelTypeCount() const { return m_levelTypeCount; }
    const std::array<uint32_t, 9>& getLevelTypeWords() const { return m_levelTypes; }

    bool isLevelHeld() const { return m_levelHeld.load(); }
    void setLevelHeld(bool held) { m_levelHeld.store(held); }
    int32_t getTouchOwner() const { return m_touchOwner.load(); }
    void setTouchOwner(int32_t owner) { m_touchOwner.store(owner); }
    // Claims the bar for a finger when no finger holds it.
    bool claimTouch(int32_t owner)
    {
        int32_t none = -1;
        return m_touchOwner.compare_exchange_strong(none, owner);
    }

    // The touch-map hooks (MultiStateBargraph has a map). getTouchMapImage
    // returns with the image cache's lock held when the result is not null;
    // releaseTouchMapImage gives it back.
    virtual bool hasTouchMap() const { return false; }
    virtual GfImage* getTouchMapImage() { return nullptr; }
    virtual void releaseTouchMapImage(GfImage* image) { (void)image; }

protected:
    // The bargraph's view when it has one.
    BargraphView* bargraphView() const;
    // Tells the view that the level moved, unless a finger holds the bar.
    void levelMoved();
    // "rl", "rh" and "rn" read signed numbers, decimal or "0x" hexadecimal.
    static int64_t parseSigned(const char* text);

    std::atomic<uint32_t> m_direction { Vertical };
    std::atomic<uint16_t> m_levelCode { 0 };
    bool m_inverted = false;
    nVariant m_level;
    int64_t m_rangeLow = 0;
    int64_t m_rangeHigh = 255;
    int64_t m_dragIncrement = 255;

private:
    std::array<uint32_t, 9> m_levelTypes { 0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x4F, 0x8F, 0 };
    uint32_t m_levelTypeCount = 1;
    std::atomic<bool> m_levelHeld { false };
    std::atomic<int32_t> m_touchOwner { -1 };
    uint16_t m_levelPort = 1;
    uint16_t m_rampUp = 200;
    uint16_t m_rampDown = 200;
    std::atomic<bool> m_displayOnly { true };
    std::atomic<bool> m_returnToCenter { false };
    std::atomic<bool> m_dragMode { false };
    GfString m_sliderName;
    GfRgb m_sliderColor = 0;
    bool m_levelRegistered = false;
    bool m_realized = false;
};

// A bargraph's touch map held for one scope: given back whether or not there
// was one, as the hooks above pair.
class HeldTouchMap {
public:
    explicit HeldTouchMap(Bargraph& bargraph)
        : m_bargraph(bargraph)
        , m_image(bargraph.getTouchMapImage())
    {
    }
    ~HeldTouchMap() { m_bargraph.releaseTouchMapImage(m_image); }
    HeldTouchMap(const HeldTouchMap&) = delete;
    HeldTouchMap& operator=(const HeldTouchMap&) = delete;

    // The map, or null.
    GfImage* get() const { return m_image; }

private:
    Bargraph& m_bargraph;
    GfImage* m_image;
};
