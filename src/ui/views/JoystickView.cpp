/*
 * Places a cursor image by two levels, redraws the area it moves across, and manages the
 * joystick's controller. updateCursor loads the image, calcRect shrinks the client area by its
 * size, updateLevelPosition maps the levels into that area, and setCursorPosition stores the
 * centre and invalidates; draw then paints from the stored centre. A new image or geometry
 * therefore has to go through calcRect before the levels are mapped. Controllers are called
 * through shared copies, outside m_controllerMutex.
 */
#include "ui/views/JoystickView.h"

#include "base/Logger.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "graphics/HeldImage.h"
#include "resources/CursorManager.h"
#include "settings/LocalInfo.h"
#include "ui/controllers/JoystickController.h"
#include "ui/widgets/Border.h"
#include "ui/widgets/Joystick.h"
#include "xml/XmlDataPaths.h"

#include <algorithm>

namespace {

// A private copy of an image file; the cache's lock is not held beyond it.
std::unique_ptr<GfImage> loadCopy(const GfString& path)
{
    const HeldImage held(GfImageCacheManager::getInstance()->insertImageFile(path, true));
    GfImage* image = held.get();
    return image ? std::unique_ptr<GfImage>(GfImage::getFactory()->create(image)) : nullptr;
}

} // namespace

JoystickView::JoystickView(Joystick* model, View* parent)
    : BargraphView(model, parent)
    , m_joystick(model)
{
}

JoystickView::~JoystickView()
{
    std::shared_ptr<JoystickController> controller;
    {
        std::lock_guard lock(m_controllerMutex);
        controller = std::move(m_controller);
    }
    // Released after the mutex is free, so the controller's destructor cannot run under
    // m_controllerMutex when this is the last reference.
    controller.reset();
}

std::shared_ptr<JoystickController> JoystickView::getJoystickController() const
{
    std::lock_guard lock(m_controllerMutex);
    return m_controller;
}

void JoystickView::calcRect()
{
    ModelLock lock(*m_joystick);
    View::calcRect();
    if (!m_cursor)
        return;
    const int w = m_cursor->getWidth();
    const int h = m_cursor->getHeight();
    // Insets the area so that a cursor centred on its edge stays inside the original one. For a
    // width of 15 the left edge moves in by 7 and the right by 8; together the two sides take up
    // exactly the cursor's width, odd or even.
    m_clientRect.left += w / 2;
    m_clientRect.right = m_clientRect.right + w / 2 - w;
    m_clientRect.top += h / 2;
    m_clientRect.bottom = m_clientRect.bottom + h / 2 - h;
}

GfRect JoystickView::getCursorRect() const
{
    ModelLock lock(*m_joystick);
    if (!m_cursor)
        return GfRect { 0, 0, -1, -1 };
    // Edges are inclusive, hence the minus one; the rectangle returned without a cursor counts as
    // empty, which setCursorPosition tests.
    return GfRect { 0, 0, m_cursor->getWidth() - 1, m_cursor->getHeight() - 1 };
}

void JoystickView::updateGeometry()
{
    // The client area must be current before the controller receives it and before the levels are
    // turned into pixels.
    calcRect();
    if (const auto controller = getJoystickController())
        controller->setRect(getClientRect());
    ButtonView::updateGeometry();
    updateLevelPosition();
}

void JoystickView::updateLevelPosition()
{
    const GfRect c = getClientRect();
    // Both axes share one range, but its inversion flag applies to x only; y has its own flag.
    const Range range = m_joystick->getRange();
    const float x = levelToPixel(
        range, range.inverted, static_cast<float>(c.right), static_cast<float>(c.left), m_joystick->getLevel());
    const float y = levelToPixel(range, m_joystick->isYInverted(), static_cast<float>(c.bottom),
        static_cast<float>(c.top), m_joystick->getSecondLevel());
    setCursorPosition(static_cast<int>(x), static_cast<int>(y));
}

void JoystickView::setCursorPosition(int x, int y)
{
    const int oldX = m_cursorX.load();
    const int oldY = m_cursorY.load();
    if (x == oldX && y == oldY)
        return;
    const GfRect cursor = getCursorRect();
    // Without an image the stored position stays as it was, since there is nothing to place or
    // redraw.
    if (cursor.isEmpty())
        return;
    m_cursorX.store(x);
    m_cursorY.store(y);
    const int w = cursor.width();
    const int h = cursor.height();
    const GfRect rect = m_joystick->getRect();
    // One rectangle covers the old and new cursor, so the old one is erased. With width 16, a move
    // from x 40 to 50 spans 32 to 57, then shifted by the joystick's own position.
    const int left = std::min(oldX, x) - w / 2;
    const int top = std::min(oldY, y) - h / 2;
    const int right = std::max(oldX, x) - w / 2 + w - 1;
    const int bottom = std::max(oldY, y) - h / 2 + h - 1;
    invalidateRect(GfRect { rect.left + left, rect.top + top, rect.left + right, rect.top + bottom });
}

void JoystickView::draw(GfPainter& painter)
{
    // Calls the button's drawing directly, bypassing the bargraph's. The cursor follows, so it
    // lies on top.
    ButtonView::draw(painter);
    ModelLock lock(*m_joystick);
    if (!isVisible() || !isOnScreen() || !m_cursor || !m_cursor->hasPixels())
        return;
    if (!isEnabled())
        painter.setGrey(true);
    const int w = m_cursor->getWidth();
    const int h = m_cursor->getHeight();
    painter.drawImage(
        left + m_cursorX.load() - w / 2, top + m_cursorY.load() - h / 2, m_cursor.get(), getAlpha(), 0, 0, w, h);
    // Grey is a painter setting and would carry over to whatever is drawn next.
    painter.setGrey(false);
}

void JoystickView::drawCodeOverlay(GfPainter& painter)
{
    if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) == 0)
        return;
    ButtonView::drawCodeOverlay(painter);
    if (const uint16_t code = m_joystick->getLevelCode(0))
        painter.drawCornerLabel(*this, 2, m_joystick->getLevelPort(), code, m_joystick->getLevelCode(1));
}

void JoystickView::createControllers()
{
    std::shared_ptr<JoystickController> dropped;
    std::shared_ptr<JoystickController> current;
    {
        std::lock_guard lock(m_controllerMutex);
        if (m_joystick->isDisplayOnly()) {
            // A display-only joystick gives up its controller. The pointer is moved out here and
            // released below, once the mutex is free.
            dropped = std::move(m_controller);
        } else {
            // An existing controller is kept on repeated calls and only gets the current
            // rectangle.
            if (!m_controller)
                m_controller = std::make_shared<JoystickController>(m_joystick, this);
            current = m_controller;
        }
    }
    dropped.reset();
    if (current)
        current->setRect(getClientRect());
    // Not the bargraph's: a joystick has no level controller of its own.
    ButtonView::createControllers();
}

bool JoystickView::hasControllers() const
{
    return getJoystickController() != nullptr || ButtonView::hasControllers();
}

void JoystickView::dispatchToControllers(MouseEvent* event)
{
    // A joystick with a password level keeps events from its own controller, while the button's
    // handling still receives them.
    if (m_joystick->getPasswordLevel() == 0)
        if (const auto controller = getJoystickController())
            controller->handleMouseEvent(event);
    ButtonView::dispatchToControllers(event);
}

void JoystickView::updateCursor()
{
    const GfString name = m_joystick->getCursorName();
    const GfRgb colour = m_joystick->getCursorColor();
    {
        ModelLock lock(*m_joystick);
        // m_cursorChecked lets the first call through even when name and colour equal the members'
        // initial values. Later calls with nothing changed skip the file loading.
        if (m_cursorChecked && name == m_cursorName && colour == m_cursorColor)
            return;
        m_cursorChecked = true;
        m_cursorName = name;
        m_cursorColor = colour;
    }
    // The image is built in a local variable so that files are loaded without this method holding
    // the model mutex; draw keeps using the old cursor until the swap.
    std::unique_ptr<GfImage> cursor;
    if (!name.empty()) {
        GfString path;
        if (const CursorEntry* entry = CursorManager::getInstance()->getCursor(name)) {
            path = XmlDataPaths::getInstance()->getSystemCursorPath() + entry->m_baseFile;
            const std::unique_ptr<GfImage> image = loadCopy(path + ".png");
            const std::unique_ptr<GfImage> mask = loadCopy(path + "_alpha.png");
            // The view keeps its own copy, independent of the image that buildImage returns.
            if (GfImage* tinted = Border::buildImage(image.get(), mask.get(), colour, name, Border::c_joystickCursor))
                cursor.reset(GfImage::getFactory()->create(tinted));
        }
        // A failed load leaves no cursor: the client area is then not inset and draw shows only
        // the button. An empty name is not an error and logs nothing.
        if (!cursor || !cursor->hasPixels()) {
            cursor.reset();
            Logger::Instance()->Log(LogCat::Bargraph, LogLevel::Warn, "JoystickView Cursor Error name=[%s]",
                path.empty() ? name.c_str() : path.c_str());
        }
    }
    {
        ModelLock lock(*m_joystick);
        m_cursor = std::move(cursor);
    }
    // The inset depends on the new image's size, so the area is recomputed and handed to the
    // controller before the position is.
    calcRect();
    if (const auto controller = getJoystickController())
        controller->setRect(getClientRect());
    // The position is taken anew for the new cursor.
    m_cursorX.store(-1);
    m_cursorY.store(-1);
    // With the old coordinates still stored, an unchanged position would return early.
    updateLevelPosition();
    invalidate();
}
