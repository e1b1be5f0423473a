// The view of a Bargraph: the level is the boundary between two of the
// model's states, state 1 (the full look) left of it on a horizontal bar and
// below it on a vertical one, state 0 (the empty look) on the other side; an
// optional slider image sits centred on the boundary, and "$" codes in the
// states' texts show level figures. It holds the level arithmetic that turns
// level values into pixel positions and back, and owns the bargraph's
// LevelController while the bar is not display only.
//
// A level change invalidates only the strip between the old and the new
// boundary, widened by the slider, unless a state's text shows a "$" code.
// The slider is built once per (name, colour, size) from tinted pieces that
// the image cache keeps (Border::buildImage); the view keeps the composed
// slider itself, so no cache eviction can pull it from under a drawing.
//
// Threads: setLevelPosition runs on the level worker, the dispatcher and the
// command parser (it stores an atomic and invalidates); drawing takes the
// model mutex, which also guards the slider image.
#pragma once

#include "base/GfString.h"
#include "base/nVariant.h"
#include "graphics/GfImage.h"
#include "ui/views/ButtonView.h"
#include "ui/widgets/Bargraph.h"

#include <atomic>
#include <memory>
#include <mutex>

class LevelController;

class BargraphView : public ButtonView {
public:
    using Range = Bargraph::Range;

    BargraphView(Bargraph* model, View* parent);
    ~BargraphView() override;

    // Level arithmetic over a range; a and b are the pixel ends (a the far
    // one). Equal or reversed range ends never divide by zero.
    static float fraction(const Range& range, const nVariant& value);
    static float levelToPixel(const Range& range, bool invert, float a, float b, const nVariant& value);
    static nVariant pixelToLevel(const Range& range, bool invert, float pos, float a, float b);
    static nVariant offsetLevel(const Range& range, bool invert, float delta, float a, float b, const nVariant& value);
    static nVariant centerValue(const Range& range);
    // The same over the model's range.
    float levelToPixel(bool invert, float a, float b, const nVariant& value) const;
    nVariant pixelToLevel(bool invert, float pos, float a, float b) const;
    nVariant offsetLevel(bool invert, float delta, float a, float b, const nVariant& value) const;
    nVariant centerValue() const;

    // "$" codes of a text replaced by level figures; logs a "$" at the end.
    static GfWideString formatText(
        const GfWideString& text, const Range& range, const nVariant& level, int stateNumber);
    static bool hasLevelCode(const GfWideString& text);

    virtual void updateLevelPosition();
    virtual void setLevelPosition(float position);
    float getLevelPosition() const { return m_levelPosition.load(); }
    virtual void updateSlider();
    // Copy of the slider's size; 0 x 0 without one.
    GfRect getSliderRect() const;

    using ButtonView::draw;
    void calcRect() override;
    bool hitTest(const GfPoint& p) override;
    bool isBargraph() const override { return true; }
    bool takesTouchForItself() const override;
    void draw(GfPainter& painter) override;
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override;
    void dispatchToControllers(MouseEvent* event) override;
    GfWideString getFormattedText(State* state) override;
    void drawCodeOverlay(GfPainter& painter) override;

    std::shared_ptr<LevelController> getLevelController() const;

protected:
    // The slider composed from the pieces of path for the client size; null
    // when a piece is missing.
    std::unique_ptr<GfImage> buildSlider(
        const GfString& path, const GfString& name, GfRgb colour, bool vertical, int length) const;
    // Invalidates the view-relative rectangle r.
    void invalidateViewRect(const GfRect& r);

    Bargraph* m_bargraph;
    std::atomic<float> m_levelPosition { 0.0F };

private:
    mutable std::mutex m_controllerMutex;
    std::shared_ptr<LevelController> m_levelController;
    GfString m_sliderPath;
    GfString m_sliderName;
    GfRgb m_sliderColor = 0;
    bool m_sliderChecked = false;
    int m_sliderLength = -1;
    std::unique_ptr<GfImage> m_slider;
    GfRect m_borderClient { 0, 0, -1, -1 };
};
