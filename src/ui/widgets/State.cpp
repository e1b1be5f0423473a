/*
 * Holds the look of one button state: colours, text, border, image layers, and its ties to dynamic
 * images and video streams. Setters store under the owner model's lock, then either just ask for a
 * redraw or, when a stream or resource is involved, go through refreshImage(). Layer geometry is
 * worked out on demand: changes set a layer's layoutNeeded flag and the getters call
 * layoutLayer(). Resources and the media manager hold subscriptions to the state, which
 * setOnScreen() starts and ends and the destructor clears. Calls to resources are made on copied
 * pointers with the lock released.
 */
#include "ui/widgets/State.h"

#include "base/Logger.h"
#include "base/ObjectPool.h"
#include "base/UrlRedaction.h"
#include "core/MediaManagerInterface.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/HeldImage.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "resources/FontList.h"
#include "resources/IconList.h"
#include "ui/panel/URLInterface.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/StateFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Indexed by justification number; 0 means the designed position is used. The low digit is
// horizontal (1 left, 2 right, 4 centre), the high digit vertical (1 top, 2 bottom, 4 centre), as
// layoutLayer() reads them. Number 9 is 0x22, bottom right, and 5 is 0x44, the middle.
constexpr uint32_t c_flagsOfNumber[10] = { 0, 0x11, 0x14, 0x12, 0x41, 0x44, 0x42, 0x21, 0x24, 0x22 };
// For this fill index setGraphicFill() also takes over the platform video's stream address.
constexpr uint32_t c_videoExpansionIndex = 101;

PHALVideoRGB* platformVideo()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getPhalVideo() : nullptr;
}

// The locks that serialise a state's look-up of a cached image, shared out by
// the state's address: one mutex per state cost a block and its set-up for
// every state of a large project. The look-up holds no other state's lock, so
// two states that share one only wait for each other. Never freed: a state
// may look up while the program ends.
KvMutex* lookupLock(const void* state)
{
    // States at 0x10000 and 0x10200 shift to 0x100 and 0x102, which gives locks 0 and 2.
    constexpr std::size_t c_count = 64;
    static KvMutex* const* const locks = [] {
        auto** made = new KvMutex*[c_count];
        for (std::size_t i = 0; i < c_count; ++i)
            made[i] = kvMutexCreate();
        return made;
    }();
    // States are larger than 256 bytes: the bits above spread neighbours.
    return locks[(reinterpret_cast<std::uintptr_t>(state) >> 8) % c_count];
}

// The state's image of a key, read under the cache's lock.
bool imageSize(int32_t key, int& width, int& height)
{
    if (key == 0)
        return false;
    const HeldImage held(key);
    const GfImage* image = held.image();
    if (!image)
        return false;
    width = image->getWidth();
    height = image->getHeight();
    // An image with no extent counts as none, so layoutLayer() never divides by a zero width or
    // height.
    return width > 0 && height > 0;
}

// True the first time a font number is met that the font list lacks: every
// state of a project may name it, the log says it once.
bool firstUnknownFont(uint32_t font)
{
    static std::mutex lock;
    static std::set<uint32_t> told;
    std::lock_guard held(lock);
    // insert() reports true only when the number was not yet in the set.
    return told.insert(font).second;
}

} // namespace

State::State(Model* owner)
    : m_owner(owner)
{
}

void* State::operator new(std::size_t size)
{
    return pooledNew(size);
}

void State::operator delete(void* block, std::size_t size) noexcept
{
    pooledDelete(block, size);
}

State::~State()
{
    // A resource never keeps a state that is gone among its subscribers.
    for (LayerData& layer : m_layers)
        if (layer.resource)
            layer.resource->release(this);
    // Nor does the media manager keep it for a stream.
    MediaManagerInterface* media = ModelPanelInterface::get()->services().mediaManager.get();
    if (media && !m_streamAddress.empty() && media->subscribed(m_streamAddress, this))
        media->unsubscribe(m_streamAddress, this);
}

uint32_t State::justificationFlags(uint32_t number)
{
    // A number outside the table falls back to the designed position.
    return number < 10 ? c_flagsOfNumber[number] : 0;
}

uint32_t State::justificationNumber(uint32_t flags)
{
    for (uint32_t n = 1; n < 10; ++n)
        if (c_flagsOfNumber[n] == flags)
            return n;
    // Also the answer for flags that match no table entry, so such a pair does not survive a round
    // trip.
    return 0;
}

// Each setter stores under the owner's mutex and, for a plain state, also
// refreshes in that hold: a large project's load runs every setter of every
// state, and each lock pair saved there counts.
#define STATE_SET(statement)                                                                                           \
    do {                                                                                                               \
        bool plain;                                                                                                    \
        {                                                                                                              \
            ModelLock lock(*m_owner);                                                                                  \
            statement;                                                                                                 \
            plain = refreshPlainLocked(false);                                                                         \
        }                                                                                                              \
        finishRefresh(plain, false);                                                                                   \
    } while (0)

void State::setBorderColor(GfRgb colour)
{
    STATE_SET(m_borderColor = colour; m_border.setColor(colour));
}

void State::setFillColor(GfRgb colour)
{
    // Passes resized as true, which STATE_SET does not: the bitmap and icon are laid out again,
    // and a state with a resource on those layers or with a stream takes the long way through
    // refreshImage().
    bool plain;
    {
        ModelLock lock(*m_owner);
        m_fillColor = colour;
        plain = refreshPlainLocked(true);
    }
    finishRefresh(plain, true);
}

void State::setTextColor(GfRgb colour)
{
    STATE_SET(m_textColor = colour);
}

void State::setEffectColor(GfRgb colour)
{
    STATE_SET(m_effectColor = colour);
}

void State::setTextEffect(uint8_t effect)
{
    STATE_SET(m_textEffect = effect);
}

void State::setFont(uint32_t font)
{
    // A number the font lists lack takes font 1's place, or none at all.
    const FontEntry* entry = FontList::getInstance()->getFontEntry(font);
    // The list may hand back a substitute entry, so its number is compared as well.
    // firstUnknownFont() comes last so that only missing numbers are remembered.
    if ((entry == nullptr || entry->m_number != font) && firstUnknownFont(font)) {
        if (entry)
            Logger::Instance()->Log(LogCat::Button, LogLevel::Error,
                "State::setFont no font [%u] in the system's or the project's font list: its texts show in font [%u]",
                font, entry->m_number);
        else
            Logger::Instance()->Log(LogCat::Button, LogLevel::Error,
                "State::setFont no font [%u] in the system's or the project's font list: its texts are not drawn",
                font);
    }
    // The number asked for is kept, not the substitute's.
    STATE_SET(m_font = font);
}

void State::setOpacity(uint8_t opacity)
{
    {
        ModelLock lock(*m_owner);
        m_opacity = opacity;
    }
    // Applied while drawing: the composed image stays.
    m_owner->redrawState(this);
}

void State::setSound(uint32_t sound)
{
    STATE_SET(m_sound = sound);
}

void State::setWordWrap(bool wrap)
{
    // Marquee modes 1 to 3 rule out word wrap. setMarqueeMode() clears the wrap as well, so the
    // rule holds whichever setter runs first; leaving the marquee mode does not bring the wrap
    // back.
    STATE_SET(m_wordWrap = wrap && (m_marqueeMode < 1 || m_marqueeMode > 3));
}

void State::setTextX(int32_t x)
{
    // The designed place is kept apart because setMarqueeTextPosition() moves the drawn one.
    STATE_SET(m_textPosition.x = x; m_designedText.x = x);
}

void State::setTextY(int32_t y)
{
    STATE_SET(m_textPosition.y = y; m_designedText.y = y);
}

void State::setLayerX(Layer layer, int32_t x)
{
    // layoutLayer() starts from the designed place each time, so justification or clipping that
    // changes the position never loses the value set here.
    STATE_SET(m_layers[layer].position.x = x; m_layers[layer].designed.x = x; m_layers[layer].layoutNeeded = true);
}

void State::setLayerY(Layer layer, int32_t y)
{
    STATE_SET(m_layers[layer].position.y = y; m_layers[layer].designed.y = y; m_layers[layer].layoutNeeded = true);
}

void State::setBitmapX(int32_t x)
{
    setLayerX(BitmapLayer, x);
}

void State::setBitmapY(int32_t y)
{
    setLayerY(BitmapLayer, y);
}

void State::setIconX(int32_t x)
{
    setLayerX(IconLayer, x);
}

void State::setIconY(int32_t y)
{
    setLayerY(IconLayer, y);
}

void State::setTextJustification(uint32_t number)
{
    const uint32_t flags = justificationFlags(number);
    STATE_SET(m_textJustification = flags; m_designedTextJustification = flags);
}

void State::setLayerJustification(Layer layer, uint32_t number)
{
    STATE_SET(m_layers[layer].justification = justificationFlags(number); m_layers[layer].layoutNeeded = true);
}

void State::setBitmapJustification(uint32_t number)
{
    setLayerJustification(BitmapLayer, number);
}

void State::setIconJustification(uint32_t number)
{
    setLayerJustification(IconLayer, number);
}

void State::setMarqueeMode(uint32_t mode)
{
    STATE_SET(m_marqueeMode = mode; if (mode >= 1 && mode <= 3) m_wordWrap = false);
}

void State::setMarqueeRepeat(bool repeat)
{
    STATE_SET(m_marqueeRepeat = repeat);
}

void State::setDrawOrder(const std::array<uint8_t, 5>& order)
{
    STATE_SET(m_drawOrder = order);
}

void State::setBorderStyle(const GfString& name)
{
    // The border's insets enter into every justified position, so all layers are laid out again.
    // markLayouts() takes the model's lock a second time inside the macro's hold: this relies on
    // ModelLock being re-entrant.
    STATE_SET(m_border.setStyle(name); m_border.setColor(m_borderColor); markLayouts());
}

void State::setVideoInput(uint32_t input)
{
    // An input out of range leaves the present one in place.
    if (input > c_maxVideoInput)
        return;
    STATE_SET(m_videoInput = input);
    ModelPanelInterface::get()->markVideoWindowsDirty();
}

void State::setTouchPassThrough(bool passThrough)
{
    STATE_SET(m_touchPassThrough = passThrough);
}

void State::setScaleBitmap(bool scale)
{
    bool plain;
    {
        ModelLock lock(*m_owner);
        m_layers[BitmapLayer].scale = scale;
        m_layers[BitmapLayer].layoutNeeded = true;
        plain = refreshPlainLocked(true);
    }
    finishRefresh(plain, true);
}

void State::setScaleMask(bool scale)
{
    bool plain;
    {
        ModelLock lock(*m_owner);
        m_layers[MaskLayer].scale = scale;
        // Needed here because refreshPlainLocked() marks only the bitmap and the icon, not the
        // mask.
        m_layers[MaskLayer].layoutNeeded = true;
        plain = refreshPlainLocked(true);
    }
    finishRefresh(plain, true);
}

void State::setScaleX(bool scale)
{
    STATE_SET(m_scaleX = scale; markLayouts());
}

void State::setScaleY(bool scale)
{
    STATE_SET(m_scaleY = scale; markLayouts());
}

void State::setText(GfWideString text)
{
    STATE_SET(m_text = std::move(text));
}

void State::appendText(const GfWideString& text)
{
    STATE_SET(m_text += text);
}

void State::setStreamAddress(const GfString& address)
{
    // The address is stored before the refresh looks at it, so a new stream already takes the long
    // way. That way only renews the snapshot here; subscribing waits for setOnScreen() or a
    // refresh with resized set.
    STATE_SET(m_streamAddress = address);
}

// Moves only the drawn text and leaves the designed place alone. It marks the image stale but asks
// for no redraw, so the caller has to see to that.
void State::setMarqueeTextPosition(int32_t x, int32_t y, uint32_t flags)
{
    ModelLock lock(*m_owner);
    m_textPosition = { x, y };
    m_textJustification = flags;
    m_redrawNeeded = true;
}

#undef STATE_SET

// Fills a layer from the first source that has the name: the image cache if asked, the image
// files, then the project's dynamic images. The old image and resource go first, so an empty or
// unknown name leaves the layer empty and returns false.
bool State::loadLayer(Layer layer, const GfString& name, bool fromCache)
{
    std::shared_ptr<URLInterface> previous;
    bool shown;
    {
        ModelLock lock(*m_owner);
        m_layers[layer].key = 0;
        m_layers[layer].layoutNeeded = true;
        previous = std::move(m_layers[layer].resource);
        m_layers[layer].resource.reset();
        shown = m_onScreen;
    }
    // Called on the moved-out pointer after the lock is released, the order leaveResources() needs
    // too.
    if (previous && shown)
        previous->unsubscribe(this);
    if (name.empty())
        return false;
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    int32_t key = 0;
    if (fromCache) {
        KvMutexLocker lock(lookupLock(this));
        const int32_t cached = cache->getImageKey(name, nullptr);
        // A cached key counts only if its image can really be held; otherwise the files are
        // searched.
        if (HeldImage(cached).image())
            key = cached;
    }
    bool searched = false;
    // A name with a remembered search does not go to the disk again, failures included: the key
    // may still be 0 afterwards, and the resource is tried next.
    if (key == 0 && !GfImageCacheManager::searchedBefore(name, key)) {
        searched = true;
        const std::vector<GfString> candidates = StateFiles::imageCandidates(name);
        if (candidates.empty())
            Logger::Instance()->Log(LogCat::Button, LogLevel::Warn,
                "State::loadLayer refused image name [%s]: outside the panel's data", name.c_str());
        for (const GfString& path : candidates) {
            key = cache->insertImageFile(path, true);
            if (key != 0)
                break;
        }
        // A refused name is refused, and logged, again each time.
        if (!candidates.empty())
            GfImageCacheManager::rememberSearch(name, key);
    }
    if (key == 0) {
        // Last, the project's dynamic-image resource of that name: the
        // layer shows the image cached under the resource's name for this
        // state once a load has brought it.
        std::shared_ptr<URLInterface> resource = ModelPanelInterface::get()->getResource(name);
        if (!resource) {
            // Said once, at the search: the layer stays empty.
            if (searched)
                Logger::Instance()->Log(LogCat::Button, LogLevel::Error,
                    "State::loadLayer no image [%s]: no such file among the project's and the system's images, "
                    "and no dynamic image of that name",
                    name.c_str());
            return false;
        }
        const int32_t imageKey = cache->getMemoryImageKey(resource->getImageName(this));
        bool subscribe;
        {
            ModelLock lock(*m_owner);
            m_layers[layer].key = imageKey;
            m_layers[layer].layoutNeeded = true;
            m_layers[layer].resource = resource;
            // Decided under the lock, acted on after it. A state that is off screen is subscribed
            // later by setOnScreen().
            subscribe = m_onScreen && m_owner->isVisible();
        }
        if (subscribe)
            resource->subscribe(this);
        refreshImage(true);
        // True means a source was found; its image may still have to arrive.
        return true;
    }
    bool plain;
    {
        ModelLock lock(*m_owner);
        m_layers[layer].key = key;
        m_layers[layer].layoutNeeded = true;
        plain = refreshPlainLocked(true);
    }
    finishRefresh(plain, true);
    return true;
}

void State::setBitmap(const GfString& name, bool fromCache)
{
    {
        ModelLock lock(*m_owner);
        m_layers[BitmapLayer].name = name;
    }
    const bool loaded = loadLayer(BitmapLayer, name, fromCache);
    ModelLock lock(*m_owner);
    // Also 1 for a dynamic image that has not loaded yet, since loadLayer() counts the resource as
    // found.
    m_bitmapLoaded = loaded ? 1 : 0;
}

void State::setIcon(uint32_t number)
{
    GfString file;
    if (const IconEntry* icon = IconList::getInstance()->getIcon(number))
        file = icon->file;
    // An unknown icon number leaves the file name empty, which clears the layer.
    loadLayer(IconLayer, file, false);
    ModelLock lock(*m_owner);
    m_iconNumber = number;
    m_layers[IconLayer].name = file;
}

void State::setMask(const GfString& name)
{
    {
        ModelLock lock(*m_owner);
        m_layers[MaskLayer].name = name;
    }
    loadLayer(MaskLayer, name, false);
}

void State::markLayouts()
{
    ModelLock lock(*m_owner);
    for (LayerData& layer : m_layers)
        layer.layoutNeeded = true;
}

// Works out scale, position, visible source part and drawn size of a layer, and returns at once if
// nothing changed since the last time. The flag is cleared first and all of it happens in one hold
// of the lock, so a setter that runs afterwards marks the layer again.
void State::layoutLayer(Layer layer)
{
    ModelLock lock(*m_owner);
    LayerData& data = m_layers[layer];
    if (!data.layoutNeeded)
        return;
    data.layoutNeeded = false;
    data.xScale = data.yScale = c_FixedOne;
    data.source = GfRect();
    data.drawnWidth = data.drawnHeight = 0;
    int w = 0;
    int h = 0;
    // Without an image the layer keeps its designed place with zero size. An image that arrives
    // later shows up only if something sets layoutNeeded again, as refreshImage(true) does for
    // bitmap and icon.
    if (!imageSize(data.key, w, h)) {
        data.position = data.designed;
        return;
    }
    const GfRect rect = m_owner->getRect();
    const int W = rect.width();
    const int H = rect.height();
    // Fits the image inside the button with one scale for both axes. An image of 200 x 100 in a
    // button of 100 x 100 gets factors of a half and one, and the smaller wins. Icons are never
    // scaled.
    if (layer != IconLayer && data.scale && W > 0 && H > 0) {
        const GfFixed sx = static_cast<GfFixed>(static_cast<int64_t>(W) * c_FixedOne / w);
        const GfFixed sy = static_cast<GfFixed>(static_cast<int64_t>(H) * c_FixedOne / h);
        data.xScale = data.yScale = std::min(sx, sy);
        // An axis set to stretch takes its own factor and gives up the common one.
        if (m_scaleX)
            data.xScale = sx;
        if (m_scaleY)
            data.yScale = sy;
        // Images are only ever shrunk: a factor above one is cut to one here.
        data.xScale = std::min(data.xScale, c_FixedOne);
        data.yScale = std::min(data.yScale, c_FixedOne);
    }
    // The size in scaled pixels, rounded up generously: at half scale 200 pixels give (199 / 2 =
    // 99) + 2 = 101. The source clipping below cuts what sticks out of the button.
    const auto drawn = [](GfFixed s, int size) {
        return s < c_FixedOne ? static_cast<int>((static_cast<int64_t>(s) * (size - 1)) >> 8) + 2 : size;
    };
    const int dw = drawn(data.xScale, w);
    const int dh = drawn(data.yScale, h);
    const Border::Insets& inset = m_border.getTextInsets();
    Point at = data.designed;
    // Justified images sit inside the border's insets. With a width of 100, insets of 5 and a
    // drawn width of 40, left gives x 5, right gives 55 and centre gives 5 + 45 - 20 = 30.
    if (data.justification != 0) {
        if (data.justification & 0x1)
            at.x = inset.left;
        else if (data.justification & 0x2)
            at.x = W - inset.right - dw;
        else
            at.x = inset.left + (W - inset.left - inset.right) / 2 - dw / 2;
        if (data.justification & 0x10)
            at.y = inset.top;
        else if (data.justification & 0x20)
            at.y = H - inset.bottom - dh;
        else
            at.y = inset.top + (H - inset.top - inset.bottom) / 2 - dh / 2;
    }
    // The part of the drawn image that is visible, with inclusive edges. A 40 pixel image at x =
    // -10 is drawn at 0 from its column 10 to 39.
    GfRect source { 0, 0, dw - 1, dh - 1 };
    if (at.x < 0) {
        source.left = -at.x;
        at.x = 0;
    }
    if (at.y < 0) {
        source.top = -at.y;
        at.y = 0;
    }
    // Cuts at the button's far edges: at x = 80 in a width of 100, a 40 pixel image shows columns
    // 0 to 19. An image wholly outside ends up with right below left, so the rectangle is empty.
    source.right = std::min(source.right, source.left + (W - at.x) - 1);
    source.bottom = std::min(source.bottom, source.top + (H - at.y) - 1);
    data.position = at;
    data.source = source;
    data.drawnWidth = dw;
    data.drawnHeight = dh;
}

State::Point State::getLayerPosition(Layer layer)
{
    // This getter and the three after it bring the layout up to date first; reading the field
    // directly could give the values of an older size or image.
    layoutLayer(layer);
    ModelLock lock(*m_owner);
    return m_layers[layer].position;
}

GfRect State::getLayerSource(Layer layer)
{
    layoutLayer(layer);
    ModelLock lock(*m_owner);
    return m_layers[layer].source;
}

std::array<int, 2> State::getLayerDrawnSize(Layer layer)
{
    layoutLayer(layer);
    ModelLock lock(*m_owner);
    return { m_layers[layer].drawnWidth, m_layers[layer].drawnHeight };
}

std::array<GfFixed, 2> State::getLayerScale(Layer layer)
{
    layoutLayer(layer);
    ModelLock lock(*m_owner);
    return { m_layers[layer].xScale, m_layers[layer].yScale };
}

bool State::imageNeedsRefresh(int refWidth, int refHeight)
{
    return layerNeedsRefresh(BitmapLayer, refWidth, refHeight);
}

bool State::maskNeedsRefresh(int refWidth, int refHeight)
{
    return layerNeedsRefresh(MaskLayer, refWidth, refHeight);
}

// Tells whether a scaled layer's cached image no longer suits the button's size. A stretched axis
// must match in both directions; without stretching only an image larger than the button counts,
// as images are not enlarged.
bool State::layerNeedsRefresh(Layer layer, int refWidth, int refHeight)
{
    if (!m_layers[layer].scale)
        return false;
    int w = 0;
    int h = 0;
    if (!imageSize(m_layers[layer].key, w, h))
        return false;
    const GfRect rect = m_owner->getRect();
    const int W = rect.width();
    const int H = rect.height();
    // Small differences are let through, measured against the reference size in whole numbers:
    // with 1000, a difference of 4 gives 250 and agrees, one of 5 gives 200 and does not. Equal
    // sizes are tested first, which also avoids dividing by zero.
    const auto agree = [](int ref, int a, int b) { return a == b || ref / std::abs(a - b) > 200; };
    const bool widthAgrees = agree(refWidth, W, w);
    const bool heightAgrees = agree(refHeight, H, h);
    if (m_scaleX && !widthAgrees) {
        if (layer == BitmapLayer)
            Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
                "State::imageNeedsRefresh [%s] image stretched, not same width "
                "(modelWidth=[%d],imgWidth=[%d])",
                m_layers[layer].name.c_str(), W, w);
        return true;
    }
    if (m_scaleY && !heightAgrees)
        return true;
    // A stretched axis that agrees settles it; the other axis is not looked at.
    if (m_scaleX || m_scaleY)
        return false;
    if (widthAgrees)
        return !heightAgrees && h > H;
    return (!heightAgrees && h > H) || w > W;
}

// Decodes the layer's file anew, past the cache. The caller owns the image returned and must
// delete it; null means no candidate file gave pixels. Only the name is read under the lock, so
// decoding does not hold up the model.
GfImage* State::refreshLayerFromDisk(Layer layer)
{
    GfString name;
    {
        ModelLock lock(*m_owner);
        name = m_layers[layer].name;
    }
    for (const GfString& path : StateFiles::imageCandidates(name)) {
        if (!GfImageCacheManager::fileThere(path))
            continue;
        std::unique_ptr<GfImage> image(GfImage::getFactory()->create(path));
        if (image && image->hasPixels())
            return image.release();
    }
    return nullptr;
}

bool State::hasLevelFormat()
{
    ModelLock lock(*m_owner);
    // The answer is kept as 1 or 0, with 2 for not worked out yet. While a redraw is due the text
    // may have changed, so it is searched again.
    if (m_levelPlaceholder != 2 && !m_redrawNeeded)
        return m_levelPlaceholder == 1;
    // A lone "$" is plain text; "$P" counts as a level format.
    const bool has = m_text.size() > 1 && m_text.find(L'$') != GfWideString::npos;
    m_levelPlaceholder = has ? 1 : 0;
    return has;
}

// Subscribes to the bitmap's and icon's resources when the state comes on screen in a visible
// element with media, and unsubscribes when it leaves or media are off. A state that stays on
// screen in a hidden element changes nothing.
void State::followResources(bool was, bool on, bool withMedia)
{
    std::shared_ptr<URLInterface> resources[2];
    {
        ModelLock lock(*m_owner);
        resources[0] = m_layers[BitmapLayer].resource;
        resources[1] = m_layers[IconLayer].resource;
        for (int layer = BitmapLayer; layer <= IconLayer; ++layer)
            if (m_layers[layer].resource)
                m_layers[layer].layoutNeeded = true;
    }
    // The copies keep the resources alive even if loadLayer() replaces them meanwhile.
    for (const std::shared_ptr<URLInterface>& resource : resources) {
        if (!resource)
            continue;
        if (on && m_owner->isVisible() && withMedia)
            resource->subscribe(this);
        else if ((was && !on) || !withMedia)
            resource->unsubscribe(this);
    }
}

void State::followResourceNames()
{
    std::shared_ptr<URLInterface> resources[2];
    {
        ModelLock lock(*m_owner);
        resources[0] = m_layers[BitmapLayer].resource;
        resources[1] = m_layers[IconLayer].resource;
    }
    if (!resources[0] && !resources[1])
        return;
    // A resource whose location changed names another image for the state.
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    int32_t keys[2] = { 0, 0 };
    for (int i = 0; i < 2; ++i)
        if (resources[i])
            keys[i] = cache->getMemoryImageKey(resources[i]->getImageName(this));
    ModelLock lock(*m_owner);
    for (int i = 0; i < 2; ++i) {
        LayerData& layer = m_layers[i == 0 ? BitmapLayer : IconLayer];
        // The keys were fetched without the lock, so the layer may hold another resource by now;
        // its key must not be overwritten with the old one's.
        if (resources[i] && layer.resource == resources[i] && layer.key != keys[i]) {
            layer.key = keys[i];
            layer.layoutNeeded = true;
        }
    }
}

// Records whether the state is shown and brings its subscriptions in line. Returns true only when
// it left its stream in this call.
bool State::setOnScreen(bool on, bool withMedia)
{
    bool was;
    GfString address;
    {
        ModelLock lock(*m_owner);
        was = m_onScreen;
        m_onScreen = on;
        m_screenView = ModelPanelInterface::get()->lastOnScreenView();
        address = m_streamAddress;
    }
    followResources(was, on, withMedia);
    if (address.empty())
        return false;
    MediaManagerInterface* media = ModelPanelInterface::get()->services().mediaManager.get();
    if (!media) {
        Logger::Instance()->Log(LogCat::Button, LogLevel::Warn,
            "State::setOnScreen() state[%p] MediaManager Not Available", static_cast<void*>(this));
        return false;
    }
    const bool shown = on && m_owner->isVisible() && withMedia;
    // Subscribing comes first and ends the call; a stream already subscribed is only started
    // below.
    if (shown && media->isStreamUrl(address) && !media->subscribed(address, this)) {
        media->subscribe(address, this);
        return false;
    }
    // Asks whether anyone is subscribed to the address, not just this state, so a stream opened
    // for another state can be started for this one too.
    if (media->subscribed(address) && !media->isPlaying(address, this) && shown) {
        media->start(address, this);
        return false;
    }
    if ((was && !on) || !withMedia) {
        leaveStream(media, address);
        return true;
    }
    return false;
}

void State::leaveStream(MediaManagerInterface* media, const GfString& address)
{
    // A subscription of this state ends; a stream the manager plays for it
    // without one only stops.
    if (media->subscribed(address, this))
        media->unsubscribe(address, this);
    else
        media->stop(address, this);
}

// The caller holds the model's lock. True means the state is marked stale and only redrawState()
// is left to do. False means nothing was marked, and the caller must go through refreshImage(). A
// resource matters only with resized set; a stream always takes the long way.
bool State::refreshPlainLocked(bool resized)
{
    if (!m_streamAddress.empty())
        return false;
    if (resized) {
        if (m_layers[BitmapLayer].resource || m_layers[IconLayer].resource)
            return false;
        m_layers[BitmapLayer].layoutNeeded = true;
        m_layers[IconLayer].layoutNeeded = true;
    }
    m_redrawNeeded = true;
    return true;
}

// Second half of a setter, run after the lock is released, with the result of refreshPlainLocked()
// and the same resized value.
void State::finishRefresh(bool plain, bool resized)
{
    if (plain)
        m_owner->redrawState(this);
    else
        refreshImage(resized);
}

// Tests for a plain state again, as it can be called directly. Otherwise it renews resource keys
// and stream before the redraw.
void State::refreshImage(bool resized)
{
    bool plain;
    {
        ModelLock lock(*m_owner);
        plain = refreshPlainLocked(resized);
    }
    if (plain) {
        m_owner->redrawState(this);
        return;
    }
    if (resized)
        followResourceNames();
    GfString address;
    bool on;
    {
        ModelLock lock(*m_owner);
        if (resized) {
            m_layers[BitmapLayer].layoutNeeded = true;
            m_layers[IconLayer].layoutNeeded = true;
        }
        // Copied so that the media manager is called without the model's lock.
        address = m_streamAddress;
        on = m_onScreen;
    }
    if (!address.empty())
        if (MediaManagerInterface* media = ModelPanelInterface::get()->services().mediaManager.get()) {
            const bool shown = on && m_owner->isVisible();
            // Without a resize only the still picture is renewed. With one, a shown state
            // subscribes if it has not, passes on its new size if it plays, or starts if the
            // stream is there but not playing for it. A hidden state asks for nothing.
            if (!resized)
                media->renewSnapshot(address, this);
            else if (shown && media->isStreamUrl(address) && !media->subscribed(address, this))
                media->subscribe(address, this);
            else if (shown && media->subscribed(address, this) && media->isPlaying(address, this))
                media->update(address, this);
            else if (shown && media->subscribed(address) && !media->isPlaying(address, this))
                media->start(address, this);
        }
    {
        ModelLock lock(*m_owner);
        m_redrawNeeded = true;
    }
    m_owner->redrawState(this);
}

void State::setGraphicFill(uint32_t index)
{
    PHALVideoRGB* video = platformVideo();
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "State::setGraphicFill this=[%p], index=%d, pVideo=[%p]",
        static_cast<void*>(this), static_cast<int>(index), static_cast<void*>(video));
    if (!video || !m_owner)
        return;
    m_owner->stateUpdated(this);
    const uint8_t slot = video->getGraphicFillSlot(static_cast<int>(index));
    {
        ModelLock lock(*m_owner);
        m_graphicFill = index;
        // 255 means the platform has no slot for this fill. Windows count from 1, so slot 0
        // becomes window 1 and window 0 stands for none.
        if (slot != 255) {
            m_videoWindow = slot + 1u;
            m_videoKeyColor = video->getColorGraphic(static_cast<int>(index));
            Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
                "State::setGraphicFill slot = %u, m_GraphicFill = %u, m_colorGraphic = %u", slot, index,
                m_videoKeyColor);
        } else {
            m_videoWindow = 0;
            m_videoKeyColor = 0;
            Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
                "State::setGraphicFill Error slot = %u, m_GraphicFill = %u, m_colorGraphic = %u "
                "(transparent)",
                slot, index, m_videoKeyColor);
        }
        if (index == c_videoExpansionIndex) {
            // Without a stream address from the platform the state keeps its own.
            if (const GfString* url = video->getStreamUrl())
                m_streamAddress = *url;
            Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
                "State::setGraphicFill Set m_digitalVideo to BOB ADDRESS [%s].............",
                redactUrl(m_streamAddress).c_str());
        }
    }
    // Comes after the lock is released and picks up a stream address set just above.
    refreshImage(false);
}

// The state's address in the key keeps two states showing the same stream from sharing a snapshot.
// Once the stream address is cleared the previous one is used, so the old snapshot can still be
// found and removed.
GfString State::snapshotKey() const
{
    char key[64];
    std::snprintf(key, sizeof key, "snapshot-%p-", static_cast<const void*>(this));
    const GfString& address = !m_streamAddress.empty() ? m_streamAddress : m_previousStreamAddress;
    return GfString(key) + address;
}

void State::clearSnapshot()
{
    const GfString key = snapshotKey();
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    const int32_t imageKey = cache->getImageKey(key, nullptr);
    cache->removeImage(imageKey);
    // The key contains the stream address, hence the redaction before it is logged.
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "State::clearSnapshot Clear snapshot [%s], key[%ld] from state [%p]", redactUrl(key).c_str(),
        static_cast<long>(imageKey), static_cast<void*>(this));
}

void State::releaseResource(URLInterface* resource)
{
    ModelLock lock(*m_owner);
    // Goes through all layers, as one resource may serve several. It only drops the pointers and
    // does not call the resource back.
    for (LayerData& layer : m_layers)
        if (layer.resource.get() == resource)
            layer.resource.reset();
}

void State::leaveResources()
{
    for (LayerData& layer : m_layers) {
        std::shared_ptr<URLInterface> resource;
        {
            ModelLock lock(*m_owner);
            resource = std::move(layer.resource);
            layer.resource.reset();
        }
        // Outside the model's lock: a resource notifying holds its own lock
        // and then takes the model's.
        if (resource)
            resource->release(this);
    }
}

std::shared_ptr<URLInterface> State::getLayerResource(Layer layer) const
{
    ModelLock lock(*m_owner);
    // The copy is made under the lock and keeps the resource alive for the caller after a later
    // change of the layer.
    return m_layers[layer].resource;
}

bool State::isDynamicImageOnly() const
{
    ModelLock lock(*m_owner);
    const std::shared_ptr<URLInterface>& resource = m_layers[BitmapLayer].resource;
    // Looks at the bitmap alone; a resource on the icon does not count, and a stream address rules
    // it out. The reference above is good only while the lock is held.
    return resource && resource->isDynamo() && m_streamAddress.empty();
}
