// One tick of a button's scrolling text: the marquee manager calls it under
// its data mutex; the state setters take the model mutex after it.
#include "ui/widgets/Button.h"

#include "graphics/GfText.h"
#include "resources/FontList.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

namespace {

GfRect measureWithFont(State& state, const GfRect& area, bool wrap, uint8_t opacity)
{
    GfText text;
    text.m_font = FontList::getInstance()->getFont(state.getFont());
    text.m_textEffect = state.getTextEffect();
    text.setTextColor(state.getTextColor(), opacity);
    text.setEffectColor(state.getEffectColor(), opacity);
    // Right and bottom are inclusive, so -1 describes an empty extent: marqueeLayout computes a
    // width of -1 + 1 - 0 = 0 if the measuring leaves it untouched.
    GfRect size { 0, 0, -1, -1 };
    text.measureText(area, state.getText(), wrap, &size);
    return size;
}

std::atomic<Button::TextMeasure> g_measure { measureWithFont };

// Where a text of extent pixels starts between the area's edges for the
// designed flags: left or top 4 pixels in, right or bottom 5 pixels in,
// else centred.
int32_t home(uint32_t flags, uint32_t startFlag, uint32_t endFlag, int32_t start, int32_t end, int32_t extent)
{
    // The start flag wins when both are set. For an area from 0 to 99 and an extent of 20, the
    // start is 4 at the left, 99 - 5 - 19 = 75 at the right, and (99 - 19) / 2 = 40 when centred.
    if (flags & startFlag)
        return start + 4;
    if (flags & endFlag)
        return end - 5 - (extent - 1);
    return start + (end - start - (extent - 1)) / 2;
}

} // namespace

void Button::setTextMeasure(TextMeasure measure)
{
    // Null restores the font measurement, so marqueeLayout can call the stored pointer without a
    // check.
    g_measure.store(measure ? measure : measureWithFont);
}

// Measures the text and sets where scrolling continues. The state is read under the model mutex,
// which is released before the measuring call.
void Button::marqueeLayout(State& state, const GfRect& area)
{
    Marquee& m = m_marquee;
    GfWideString text;
    uint32_t designed;
    State::Point offset;
    {
        ModelLock lock(*this);
        m.repeat = state.getMarqueeRepeat();
        m.mode = state.getMarqueeMode();
        m.wordWrap = state.getWordWrap();
        designed = state.getDesignedTextJustification();
        offset = state.getTextPosition();
    }
    const ModelView* view = getView();
    const GfRect extent = g_measure.load()(state, area, m.wordWrap, view ? view->getAlpha() : 255);
    m.textWidth = extent.right + 1 - extent.left;
    m.textHeight = extent.bottom + 1 - extent.top;
    m.x = offset.x;
    m.y = offset.y;
    // Text goes to its home position only when the designed flags change, which includes the first
    // layout. Any other layout carries on from the state's own text position, so a redraw does not
    // restart the scrolling.
    if (designed != m.justification) {
        m.justification = designed;
        if (designed == 0) {
            m.homeX = offset.x;
            m.homeY = offset.y;
        } else {
            m.homeX = home(designed, 0x1, 0x2, area.left, area.right, m.textWidth);
            m.homeY = home(designed, 0x10, 0x20, area.top, area.bottom, m.textHeight);
        }
        m.x = m.homeX;
        m.y = m.homeY;
    }
    m.layoutNeeded = false;
    m.finished = false;
}

void Button::marqueeStep()
{
    State* state = getCurrentState();
    ModelView* view = getView();
    if (!state || !view)
        return;
    Marquee& m = m_marquee;
    // A finished run is re-armed only while the state is off screen, so a text that does not
    // repeat scrolls once for each appearance.
    if (!state->isOnScreen()) {
        if (m.finished) {
            m.layoutNeeded = true;
            m.finished = false;
        }
        return;
    }
    if (m.finished)
        return;
    const int32_t speed = ModelPanelInterface::get()->marqueeSpeed();
    const GfRect area = view->getTextRect();
    if (m.layoutNeeded || state->isRedrawNeeded()) {
        m.layoutNeeded = true;
        marqueeLayout(*state, area);
    }
    const int32_t L = area.left, T = area.top, R = area.right, B = area.bottom;
    const int32_t w = m.textWidth, h = m.textHeight;
    bool end = false;
    switch (m.mode) {
    // Moves towards the left edge. With L = 0, R = 99 and w = 20, a repeating text jumps back to
    // 99 once x reaches -20.
    case 1:
        if (m.repeat)
            m.x = m.x + w <= L ? R : m.x - speed;
        else if (m.x + w > L)
            m.x -= speed;
        else
            end = true;
        break;
    case 2:
        if (m.repeat)
            m.x = m.x < R ? m.x + speed : L - w;
        else if (m.x >= R)
            end = true;
        else
            m.x += speed;
        break;
    case 3: {
        // Moves back and forth without ending. Text that fits turns when it touches an edge; wider
        // text turns once its far end is visible. With L = 0, R = 99 and w = 150, it turns at x =
        // -51 and again at x = 0.
        const bool fits = w <= R + 1 - L;
        if (m.movingLeft) {
            m.x -= speed;
            if ((fits && m.x <= L) || (!fits && m.x + w <= R))
                m.movingLeft = false;
        } else {
            m.x += speed;
            if ((fits && m.x + w >= R) || (!fits && m.x >= L))
                m.movingLeft = true;
        }
        break;
    }
    case 4:
        if (m.repeat)
            m.y = m.y + h <= T ? B : m.y - speed;
        else if (m.y + h > T)
            m.y -= speed;
        else
            end = true;
        break;
    case 5:
        if (m.repeat)
            m.y = m.y < B ? m.y + speed : T - h;
        else if (m.y >= B)
            end = true;
        else
            m.y += speed;
        break;
    default:
        break;
    }
    // A completed run puts the text back at its home position with its designed flags.
    if (end) {
        state->setMarqueeTextPosition(m.homeX, m.homeY, m.justification);
        m.finished = true;
        return;
    }
    // Flags 0 place the text by the offsets x and y, so the justification does not override the
    // scrolling.
    state->setMarqueeTextPosition(m.x, m.y, 0);
}
