// The layout thread's record of one subpage viewer: its settings as the
// thread last heard them, the measured row (size, pitch, how many fit), the
// anchored index and the scroll offset, the fingers taking part, the running
// animation and the scroll bar's fade. Only "SubpageLayoutThread" reads and
// writes it.
#pragma once

#include "graphics/GfRect.h"

#include <cstdint>
#include <vector>

class SubpageGroup;
class SubpageView;
class SubpageViewerButton;

struct SubpageLayoutSample {
    int32_t x = 0;
    int32_t y = 0;
    uint64_t time = 0;
};

struct SubpageLayoutData {
    // state
    enum State : uint32_t { Idle = 0, Scrolling = 1, ReorderDrag = 2, Animating = 3, Finished = 4 };
    // dragDirection
    enum Drag : uint32_t { Right = 0, Left = 1, Up = 2, Down = 3, NoDrag = 4 };
    // indicatorState
    enum Indicator : uint32_t { NoRequest = 0, Hide = 1, Show = 2, ShowThenFade = 3, Fading = 4 };

    SubpageViewerButton* viewer = nullptr;
    bool laidOut = false;
    int32_t primaryTouch = -1;
    int32_t secondaryTouch = -1;
    SubpageView* pressedView = nullptr;
    uint64_t pressTime = 0;
    bool twoFingerReorder = false;
    int32_t longPressCountdown = 0;
    int32_t longPressTicks = 7;
    int32_t viewHeight = 0;
    int32_t viewWidth = 0;
    GfRect firstRect { 0, 0, -1, -1 };
    uint32_t state = Idle;
    uint32_t dragDirection = NoDrag;
    bool directionChanged = false;
    int32_t animationStartX = 0;
    int32_t animationStartY = 0;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t lastSecondX = 0;
    int32_t lastSecondY = 0;
    uint64_t animationStart = 0;
    int32_t animationDistance = 0;
    float timeConstant = 1.0f;
    float animationDuration = 2e6f;
    uint32_t direction = 0;
    uint32_t anchor = 2;
    SubpageGroup* group = nullptr;
    uint32_t spacingPercent = 0;
    int32_t count = 0;
    int32_t pitch = 0;
    int32_t gap = 0;
    int32_t fitCount = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t currentIndex = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t reorderOriginX = 0;
    int32_t reorderOriginY = 0;
    int32_t edgeMargin = 0;
    int32_t placeBudget = 0;
    std::vector<SubpageLayoutSample> samples;
    bool wrap = false;
    bool overflow = false;
    bool reorderEnabled = false;
    bool savedReorderEnabled = false;
    bool touchEnabled = true;
    int32_t insertionIndex = 0;
    int32_t movedCount = 0;
    bool active = false;
    uint32_t indicatorState = NoRequest;
    int32_t indicatorCountdown = 0;
    int32_t contentLength = 0;
    bool placeFailed = false;

    // Wrapping takes effect only when the row does not fit.
    bool effectiveWrap() const { return wrap && overflow; }
    bool horizontal() const { return direction == 0; }
    int32_t& axisOffset() { return horizontal() ? offsetX : offsetY; }
    int32_t axisOffset() const { return horizontal() ? offsetX : offsetY; }
    int32_t& reorderOrigin() { return horizontal() ? reorderOriginX : reorderOriginY; }
    int32_t axisBase() const { return horizontal() ? baseX : baseY; }
    int32_t viewSize() const { return horizontal() ? viewWidth : viewHeight; }
    int32_t size() const
    {
        return horizontal() ? firstRect.right + 1 - firstRect.left : firstRect.bottom + 1 - firstRect.top;
    }
};

// What a viewer registers with: its settings at createView.
struct SubpageLayoutSettings {
    SubpageGroup* group = nullptr;
    uint32_t direction = 0;
    uint32_t anchor = 2;
    uint32_t spacing = 0;
    bool wrap = false;
    bool reorder = false;
};
