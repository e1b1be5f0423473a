/*
 * Shows a bargraph's level as one of the button's states. createView() builds the view and hands
 * it to the element, setParameter() takes the touch map's name and leaves other tokens to
 * Bargraph, and stateFor() turns a position into a state index. The touch map is shared between
 * threads as an atomic cache key, where 0 means no map.
 */
#include "ui/widgets/MultiStateBargraph.h"

#include "graphics/GfImageCacheManager.h"
#include "ui/views/MultiStateBargraphView.h"
#include "xml/XmlDataPaths.h"

#include <algorithm>

MultiStateBargraph::MultiStateBargraph(Model* parent, TimerManager& timers)
    : Bargraph(parent, timers)
{
}

MultiStateBargraph::~MultiStateBargraph()
{
    // The view and its controller end while the element is whole.
    setView(nullptr);
}

ModelView* MultiStateBargraph::createView(ModelView* parentView)
{
    auto view = std::make_unique<MultiStateBargraphView>(this, dynamic_cast<View*>(parentView));
    MultiStateBargraphView* made = view.get();
    // The element owns the view from here on; the raw pointer stays good for the calls below.
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    made->updateLevelPosition();
    return made;
}

void MultiStateBargraph::redrawState(State* state)
{
    Model::redrawState(state);
}

bool MultiStateBargraph::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    if (token == TouchMapToken) {
        setTouchMap(GfString(text ? text : ""));
        return true;
    }
    return Bargraph::setParameter(token, text, attributes, xScale, yScale);
}

void MultiStateBargraph::setTouchMap(const GfString& name)
{
    int32_t key = 0;
    if (!name.empty())
        key = GfImageCacheManager::getInstance()->insertImageFile(
            XmlDataPaths::getInstance()->getProjectImagePath() + name, true);
    ModelLock lock(*this);
    m_touchMapName = name;
    m_touchMapKey.store(key);
}

GfImage* MultiStateBargraph::getTouchMapImage()
{
    // Read once, so the test and the look-up use the same key even if setTouchMap() runs between
    // them.
    const int32_t key = m_touchMapKey.load();
    return key != 0 ? GfImageCacheManager::getInstance()->getImage(key) : nullptr;
}

void MultiStateBargraph::releaseTouchMapImage(GfImage* image)
{
    if (image)
        GfImageCacheManager::getInstance()->releaseImageMutex(image);
}

// Rounds to the nearest state. Five states over a client 100 pixels wide: position 50 gives 0.5 *
// 4 + 0.5 = 2.5, so state 2. Vertical counts from the bottom, so position 25 of 100 gives 0.75 and
// state 3. An unknown direction gives state 0.
int MultiStateBargraph::stateFor(uint32_t direction, float position, const GfRect& client, int stateCount)
{
    const int m = std::max(0, stateCount - 1);
    double f = 0.0;
    switch (direction) {
    case Horizontal: {
        const int width = client.right + 1 - client.left;
        f = width > 0 ? std::max(0.0F, position - static_cast<float>(client.left)) / width : 0.0;
        break;
    }
    case Vertical: {
        const int height = client.bottom + 1 - client.top;
        f = height > 0 ? (height - std::max(0.0F, position - static_cast<float>(client.top))) / height : 0.0;
        break;
    }
    case TouchMap:
        f = position / 255.0;
        break;
    default:
        return 0;
    }
    f = std::clamp(f, 0.0, 1.0);
    return static_cast<int>(static_cast<unsigned>(f * m + 0.5));
}
