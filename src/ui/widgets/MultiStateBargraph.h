// The project element of button type "multiBargraph": a bargraph whose level
// does not fill a bar but picks one of the button's states, spread evenly
// over the level range, shown like a plain button's. It keeps the bargraph's
// level handling, commands and level controller, and is the one level
// widget that can use a touch map: an image centred in the button whose
// pixels give the level for the point touched (the red value 0 to 255 of a
// pixel with alpha of 128 or more).
#pragma once

#include "ui/widgets/Bargraph.h"

#include <atomic>

class MultiStateBargraph : public Bargraph {
public:
    enum MultiStateToken : int { TouchMapToken = 71 };

    explicit MultiStateBargraph(Model* parent, TimerManager& timers = programTimers());
    ~MultiStateBargraph() override;

    ModelView* createView(ModelView* parentView) override;
    // Only the current state is on screen.
    void redrawState(State* state) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;

    // The map file in the project's images; an empty name or a file that
    // cannot be registered leaves no map, and touches are then ignored.
    void setTouchMap(const GfString& name);
    bool hasTouchMap() const override { return m_touchMapKey.load() != 0; }
    GfImage* getTouchMapImage() override;
    void releaseTouchMapImage(GfImage* image) override;

    // The state a level position picks for a client rectangle.
    static int stateFor(uint32_t direction, float position, const GfRect& client, int stateCount);

private:
    std::atomic<int32_t> m_touchMapKey { 0 };
    GfString m_touchMapName;
};
