// Drawing of a button's current state: plain states straight onto the screen
// painter, clipped to the area being redrawn; states with a border, a mask
// or a translucent view through the state's composed image, which is kept in
// the image cache until the state changes.
#include "ui/views/ButtonView.h"

#include "base/Logger.h"
#include "graphics/BorderBitmaps.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfPainter.h"
#include "graphics/GfPainterArea.h"
#include "graphics/HeldImage.h"
#include "resources/FontList.h"
#include "settings/LocalInfo.h"
#include "ui/widgets/BorderStyleSource.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/StateBorderPainter.h"
#include "ui/widgets/StateLayerImage.h"

#include <atomic>
#include <memory>

namespace {

constexpr int c_whole = GfPainterArea::c_wholeSource;
// A mask image carries three shapes, one per byte of its pixels: the red
// byte the fill's, the green byte the border colour's, the alpha byte the
// outline that cuts the composed image.
constexpr uint8_t c_fillChannel = 2;
// The channels are byte indexes counted from the low end of a pixel laid out as alpha, red, green,
// blue: red is 2, green 1 and alpha 3. Byte 0, the blue one, carries no shape.
constexpr uint8_t c_borderChannel = 1;
constexpr uint8_t c_cutChannel = 3;

// What each place of use logs when a stale bitmap or mask cannot be read
// again or rescaled into the cache.
constexpr StateLayerImage::Texts c_paintedBitmap { "ButtonView::paintState refreshImageFromDisk failed, keeping [%s]",
    "ButtonView::paintState Failed to replace image in cache with newly scaled one...." };
constexpr StateLayerImage::Texts c_composedBitmap { "ButtonView::drawState3 refreshImageFromDisk failed, keeping [%s]",
    "ButtonView::drawState Failed to replace image in cache with newly scaled one...." };
constexpr const char* c_maskReplaceFailed
    = "ButtonView::drawState Failed to replace mask in cache with newly scaled one....";
// For the first load in drawState, which decides whether the state counts as masked at all. The
// next three serve the fill, the border colour and the final cut, so a log line tells which step
// failed.
constexpr StateLayerImage::Texts c_maskFound { "ButtonView::drawState refreshMaskFromDisk failed, keeping [%s]",
    c_maskReplaceFailed };
constexpr StateLayerImage::Texts c_maskFilled { "ButtonView::drawState2 refreshMaskFromDisk failed, keeping [%s]",
    c_maskReplaceFailed };
constexpr StateLayerImage::Texts c_maskBordered { "ButtonView::drawState4 refreshMaskFromDisk failed, keeping [%s]",
    c_maskReplaceFailed };
constexpr StateLayerImage::Texts c_maskCut { "ButtonView::drawState5 refreshMaskFromDisk failed, keeping [%s]",
    c_maskReplaceFailed };

// The values are those found in a state's draw order, which runs from bottom to top: 1, 2, 3, 4, 5
// puts the fill lowest and the border on top. The drawing loops skip a value that is not listed
// here.
enum Layer : uint8_t { FillLayer = 1, BitmapLayer = 2, IconLayer = 3, TextLayer = 4, BorderLayer = 5 };

int32_t snapshotKey(const State& state)
{
    // Either address is enough to look for a snapshot. With neither, key 0 makes the fill layer
    // fall back to its colour.
    if (state.getStreamAddress().empty() && state.getPreviousStreamAddress().empty())
        return 0;
    return GfImageCacheManager::getInstance()->getImageKey(state.snapshotKey(), nullptr);
}

// Shared by all button views, so two composed images do not get the same key; atomic, so that
// drawings running at once cannot take the same number. It starts far from 0, which m_stateImages
// uses for "no image".
std::atomic<int32_t> g_nextStateKey { 0x40000000 };

// Text in the state's font, effect and colours.
template <class Painter>
void drawText(Painter& painter, const State& state, const GfWideString& text, const GfRect& area, uint8_t opacity)
{
    // A template, since the screen and the offscreen painter are both used through these members.
    // Font, effect and colours have to be set before layout, which receives the text. Without a
    // font list the painter gets a null font.
    FontList* fonts = FontList::getInstance();
    painter.m_font = fonts ? fonts->getFont(state.getFont()) : nullptr;
    painter.m_textEffect = state.getTextEffect();
    painter.setTextColor(state.getTextColor(), opacity);
    painter.setEffectColor(state.getEffectColor(), opacity);
    const State::Point at = state.getTextPosition();
    painter.layout(area, state.getTextJustification(), GfPoint { at.x, at.y }, state.getWordWrap(), text, nullptr);
}

} // namespace

void ButtonView::draw(GfPainter& painter)
{
    ModelLock lock(*m_button);
    if (!isVisible() || !isOnScreen())
        return;
    if (!isEnabled())
        painter.setGrey(true);
    if (State* state = m_button->getCurrentState()) {
        const uint8_t alpha = getAlpha();
        // paintState draws neither border nor mask, so such states need the composed image. So
        // does a translucent view: at alpha 128, a fill and an opaque bitmap drawn one after the
        // other would leave about a quarter of the fill showing through. Composed first and
        // blended once, the bitmap hides the fill as it should.
        if (state->getBorder().getStyle().empty() && alpha == 255 && state->getMaskName().empty()) {
            paintState(painter, state);
        } else if (GfImage* image = drawState(state, true)) {
            painter.drawImage(left, top, image, alpha, 0, 0, c_whole, c_whole);
        }
    }
    // Switched off before the overlay, so the code labels of a disabled button are not greyed and
    // the setting does not carry over to whatever uses the painter next.
    painter.setGrey(false);
    drawCodeOverlay(painter);
}

void ButtonView::drawBitmap(GfPainter* screen, GfOffscreenPainter* offscreen, State& state, int x, int y, uint8_t alpha)
{
    // One of screen and offscreen must be set: the screen wins, and without it offscreen is used
    // unchecked. alpha matters for the screen only. held has to outlive bitmap, which is taken
    // from it.
    const StateLayerImage held(state, State::BitmapLayer, screen ? c_paintedBitmap : c_composedBitmap);
    GfImage* bitmap = held.get();
    if (!bitmap)
        return;
    const State::Point at = state.getLayerPosition(State::BitmapLayer);
    const GfRect source = state.getLayerSource(State::BitmapLayer);
    x += at.x;
    y += at.y;
    if (state.getScaleBitmap()) {
        const auto& scale = held.scale();
        if (screen)
            screen->drawScaleImage(x, y, bitmap, alpha, scale[0], scale[1], source);
        else
            offscreen->drawScaleImage(x, y, bitmap, scale[0], scale[1], source);
    } else if (screen) {
        screen->drawImage(x, y, bitmap, alpha, source);
    } else {
        offscreen->drawImage(x, y, bitmap, source);
    }
}

void ButtonView::paintState(GfPainter& painter, State* state)
{
    const uint8_t alpha = getAlpha();
    GfRect saved;
    painter.getClip(saved);
    // Drawing is limited to what is both being redrawn and inside the button. With a clip from 0
    // to 99 and a button from 80 to 179, columns 80 to 99 remain. The caller's clip is put back at
    // the end.
    const GfRect clip = saved.intersected(*this);
    painter.setClip(clip);
    const auto& order = state->getDrawOrder();
    std::size_t first = 0;
    // The shortcut needs full opacity, or the fill would show through, and an unscaled bitmap,
    // because the area below is worked out from the source size. The order must have at least two
    // entries.
    if (order[0] == FillLayer && order[1] == BitmapLayer && alpha == 255 && !state->getScaleBitmap()) {
        // An opaque bitmap over the whole area hides the fill behind it.
        const HeldImage held(state->getLayerKey(State::BitmapLayer));
        if (GfImage* bitmap = held.get()) {
            const State::Point at = state->getLayerPosition(State::BitmapLayer);
            const GfRect source = state->getLayerSource(State::BitmapLayer);
            // Right and bottom are inclusive: a source 100 wide placed at 10 ends at 109, hence
            // the - 1.
            const GfRect placed { left + at.x, top + at.y, left + at.x + source.width() - 1,
                top + at.y + source.height() - 1 };
            // The bitmap has to cover the clip, not the whole button, so a partial redraw can
            // qualify when a full one does not. A bitmap with alpha is ruled out since the fill
            // shows through it. Starting at 2 then skips both layers.
            if (placed.intersected(clip) == clip && !bitmap->hasAlpha()) {
                painter.drawImage(placed.left, placed.top, bitmap, 255, source);
                first = 2;
            }
        }
    }
    for (std::size_t i = first; i < order.size(); ++i) {
        switch (order[i]) {
        case FillLayer: {
            // A snapshot takes the place of the fill colour. Without one, a transparent fill draws
            // nothing and leaves what is already on the screen.
            const HeldImage snapshot(snapshotKey(*state));
            if (GfImage* image = snapshot.get())
                painter.drawImage(left, top, image, alpha, 0, 0, c_whole, c_whole);
            else if (!isTransparent(effectiveFill(*state)))
                painter.fillRect(*this, effectiveFill(*state), alpha);
            break;
        }
        case BitmapLayer:
            drawBitmap(&painter, nullptr, *state, left, top, alpha);
            break;
        case IconLayer: {
            const HeldImage icon(state->getLayerKey(State::IconLayer));
            if (GfImage* image = icon.get()) {
                const State::Point at = state->getLayerPosition(State::IconLayer);
                painter.drawImage(left + at.x, top + at.y, image, alpha, state->getLayerSource(State::IconLayer));
            }
            break;
        }
        // The raw text decides whether there is anything to draw, but getFormattedText supplies
        // what is drawn; BargraphView overrides it to put level figures in place of "$" codes.
        case TextLayer:
            if (!state->getText().empty())
                drawText(painter, *state, getFormattedText(state), *this, alpha);
            break;
        // A border layer ends up here and draws nothing: draw takes this path only for a state
        // with neither border style nor mask.
        default:
            break;
        }
    }
    painter.setClip(saved);
}

GfImage* ButtonView::stateImage(State& state)
{
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    const GfRect rect = m_button->getRect();
    // A reference into the map, so assigning key below updates the entry. A state seen for the
    // first time gets an entry with 0, meaning no image yet.
    int32_t& key = m_stateImages[&state];
    GfImage* image = key != 0 ? cache->getStateImage(key) : nullptr;
    if (image && image->getWidth() == rect.width() && image->getHeight() == rect.height())
        return image;
    // An image of the wrong size is removed while its key is still known; once key is overwritten,
    // nothing here could find it again. A button resized from 200 x 50 to 200 x 60 comes this way.
    if (image)
        cache->removeStateImage(key);
    if (rect.isEmpty())
        return nullptr;
    key = g_nextStateKey++;
    image = GfImage::getFactory()->create(rect.width(), rect.height(), 32, false, GfString("state"), 0, 0, 0, 0);
    // The cache owns the image once the insert succeeds. After a failure it is still ours to
    // delete, and key 0 keeps the next call and the destructor from looking for it.
    if (!cache->insertStateImage(key, image)) {
        delete image;
        key = 0;
        return nullptr;
    }
    // The new image has no content yet. Without this, a state that has not changed since its last
    // drawing would be returned undrawn by drawState.
    state.setRedrawNeeded(true);
    return image;
}

GfImage* ButtonView::drawState(State* state, bool withText)
{
    if (!state)
        return nullptr;
    GfImage* image = stateImage(*state);
    if (!image) {
        Logger::Instance()->Log(LogCat::Button, LogLevel::Error, "ButtonView::drawState ERROR null image");
        return nullptr;
    }
    // An unchanged state costs no drawing: the image from last time is returned as it is. Whatever
    // changes the look of a state must therefore set its redraw flag.
    if (!state->isRedrawNeeded())
        return image;
    // Cleared before drawing, so a request made while the layers are being drawn survives for the
    // next call.
    state->setRedrawNeeded(false);
    std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(image));
    // Inclusive corners in the image's own coordinates: 200 x 50 gives 0, 0, 199, 49.
    const GfRect whole { 0, 0, image->getWidth() - 1, image->getHeight() - 1 };
    const auto& order = state->getDrawOrder();
    const bool bordered = !state->getBorder().getStyle().empty();
    const uint32_t fill = effectiveFill(*state);
    // One of the mask's shapes through the colour, or cutting the composed
    // image (no colour); scaled when it is to be.
    const auto withMask = [&](const StateLayerImage::Texts& texts, const GfRgb* colour, uint8_t channel) {
        // The mask is fetched anew for each shape and held just while that shape is drawn. If it
        // cannot be had this time, the shape is left out.
        const StateLayerImage mask(*state, State::MaskLayer, texts);
        GfImage* shape = mask.get();
        if (!shape)
            return;
        const State::Point at = state->getLayerPosition(State::MaskLayer);
        const GfRect source = state->getLayerSource(State::MaskLayer);
        const auto& scale = mask.scale();
        if (colour && mask.oneToOne())
            painter->drawMaskColor(at.x, at.y, shape, *colour, channel, source);
        else if (colour)
            painter->drawScaleMaskColor(at.x, at.y, shape, *colour, channel, scale[0], scale[1], source);
        else if (mask.oneToOne())
            painter->applyMask(at.x, at.y, shape, channel, source);
        else
            painter->applyScaleMask(at.x, at.y, shape, channel, scale[0], scale[1], source);
    };
    // A mask that did not load is no mask: the fill and border layers draw
    // as without one.
    const bool masked
        = !bordered && !state->getMaskName().empty() && StateLayerImage(*state, State::MaskLayer, c_maskFound).get();
    // The state's image is drawn again in place: a fill layer at the bottom
    // covers it whole, but one through a mask leaves what lies outside the
    // mask, which must not be the last drawing's.
    if (order[0] != FillLayer || masked)
        painter->fill(0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        switch (order[i]) {
        case FillLayer: {
            const HeldImage snapshot(snapshotKey(*state));
            if (GfImage* shot = snapshot.get()) {
                // As the bottom layer the snapshot sits at the bitmap layer's position; higher up
                // it starts at the corner.
                const State::Point at = i == 0 ? state->getLayerPosition(State::BitmapLayer) : State::Point {};
                painter->drawImage(at.x, at.y, shot, 0, 0, c_whole, c_whole);
            } else if (masked) {
                withMask(c_maskFilled, &fill, c_fillChannel);
            } else if (i == 0) {
                // At the bottom, fill overwrites the previous drawing. Further up, the colour has
                // to be blended, as a plain fill would wipe out the layers already drawn beneath
                // it.
                painter->fill(fill);
            } else {
                painter->fillBlend(fill);
            }
            break;
        }
        case BitmapLayer:
            // Layers are composed at full opacity with the element's corner at 0, 0. draw applies
            // the view's position and alpha once to the finished image; using them here as well
            // would count them twice.
            drawBitmap(nullptr, painter.get(), *state, 0, 0, 255);
            break;
        case IconLayer: {
            const HeldImage icon(state->getLayerKey(State::IconLayer));
            if (GfImage* shown = icon.get()) {
                const State::Point at = state->getLayerPosition(State::IconLayer);
                painter->drawImage(at.x, at.y, shown, state->getLayerSource(State::IconLayer));
            }
            break;
        }
        case TextLayer:
            if (withText && !state->getText().empty())
                drawText(*painter, *state, getFormattedText(state), getTextRect(), 255);
            break;
        case BorderLayer:
            if (bordered) {
                const Border& border = state->getBorder();
                // The border name depends on whether the state number is 0 or not, so the resting
                // state and the others can differ. When the pieces do not load, the state is drawn
                // without a border.
                const GfString name
                    = BorderStyleSource::get()->getStateBorder(border.getStyle(), state->getStateNumber() != 0);
                if (const auto pieces = border.loadBorderData(name)) {
                    // The order matters, as later passes paint over earlier ones: the fill pass
                    // goes first and the coloured pieces last.
                    StateBorderPainter::fillPass(*painter, *pieces, whole);
                    border.draw(*painter, whole, *pieces);
                    border.drawColored(*painter, whole, *pieces, name);
                }
            } else if (masked && !isTransparent(state->getBorderColor())) {
                // In the border's place: the border colour through the mask.
                const GfRgb colour = state->getBorderColor();
                withMask(c_maskBordered, &colour, c_borderChannel);
            }
            break;
        default:
            break;
        }
    }
    // Comes after all layers because it cuts the composed result. Done earlier, a bitmap or text
    // drawn afterwards would stick out past the mask's outline.
    if (masked)
        withMask(c_maskCut, nullptr, c_cutChannel);
    // The painter is closed before the image is marked and handed out. The alpha mark is set again
    // on every redraw, since the new pixels may differ in transparency from the last ones.
    painter.reset();
    image->setAlphaState(GfImage::c_alphaPending);
    return image;
}

void ButtonView::drawCodeOverlay(GfPainter& painter)
{
    // A setting of 0 turns all labels off. Otherwise a code of 0 means the button has none of that
    // kind, and its corner stays empty.
    if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) == 0)
        return;
    if (const uint16_t code = m_button->getChannelCode())
        painter.drawCornerLabel(*this, 0, m_button->getChannelPort(), code, 0);
    if (const uint16_t code = m_button->getAddressCode())
        painter.drawCornerLabel(*this, 3, m_button->getAddressPort(), code, 0);
    // A button may have no direct level at all, so the pointer is tested before its code.
    const DirectLevel* level = m_button->getDirectLevel();
    if (level && level->code != 0)
        painter.drawCornerLabel(*this, 2, m_button->getLevelPort(), level->code, 0);
}
