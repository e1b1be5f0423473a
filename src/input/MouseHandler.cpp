#include "input/MouseHandler.h"

#include "event/MouseEvent.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <algorithm>

std::mutex MouseHandler::m_positionMutex;
EventPoint MouseHandler::m_absolutePos { 0, 0, 0 };

namespace {

std::mutex g_sizeMutex;
MouseHandler::ScreenSize g_screenSize;
MouseHandler::ScreenSize g_panelSize;

InputManager* platformInput()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? InputManager::of(phal->getInputManager()) : nullptr;
}

} // namespace

MouseHandler::MouseHandler(int packetLength)
    : InputHandler(packetLength)
    , m_packetLength(packetLength)
{
}

MouseHandler::~MouseHandler()
{
    if (m_counted)
        if (InputManager* manager = platformInput())
            manager->removeMouse();
}

bool MouseHandler::readData()
{
    if (!isOpened() || m_packetLength < 1)
        return false;
    for (int i = 0; i < m_packetLength; ++i) {
        do {
            if (readn(getDeviceFd(), buffer() + i, 1) != 1)
                return false;
        } while (!isByteValid(buffer()[i]));
    }
    processData();
    return true;
}

bool MouseHandler::openDevice(const char* path)
{
    if (!InputHandler::openDevice(path))
        return false;
    if (InputManager* manager = platformInput()) {
        manager->addMouse();
        m_counted = true;
    }
    return true;
}

bool MouseHandler::homePointer()
{
    {
        std::lock_guard lock(m_positionMutex);
        m_absolutePos = { 0, 0, 0 };
    }
    postMouseEvent(Event::MouseMove, { 0, 0, 0 }, 0, 0);
    return true;
}

void MouseHandler::startInput()
{
    for (int i = 0; i < 100 && !homePointer(); ++i) { }
    configure(1);
}

bool MouseHandler::configure(int)
{
    return true;
}

void MouseHandler::setScreenSizeSource(ScreenSize source)
{
    std::lock_guard lock(g_sizeMutex);
    g_screenSize = std::move(source);
}

void MouseHandler::setPanelSize(ScreenSize source)
{
    std::lock_guard lock(g_sizeMutex);
    g_panelSize = std::move(source);
}

void MouseHandler::fixScreenSize()
{
    ScreenSize panelSize;
    {
        std::lock_guard lock(g_sizeMutex);
        if (g_screenSize) {
            g_screenSize(&m_screenWidth, &m_screenHeight);
            return;
        }
        panelSize = g_panelSize;
    }
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const int rotation = phal ? phal->getRotation() : 0;
    LocalInfo* local = LocalInfo::getInstance();
    int width = local->get(&LocalRecord::screenWidth);
    int height = local->get(&LocalRecord::screenHeight);
    // An unset size: the loaded project's, else the platform's screen.
    if (width == 0 || height == 0) {
        int panelWidth = 0, panelHeight = 0;
        if (panelSize)
            panelSize(&panelWidth, &panelHeight);
        if (panelWidth <= 0 || panelHeight <= 0) {
            panelWidth = phal ? phal->getDefaultScreenWidth() : 800;
            panelHeight = phal ? phal->getDefaultScreenHeight() : 480;
        }
        width = width ? width : panelWidth;
        height = height ? height : panelHeight;
    }
    if (rotation == 90 || rotation == 270)
        std::swap(width, height);
    m_screenWidth = std::max(width, 1);
    m_screenHeight = std::max(height, 1);
}

void MouseHandler::postMouseEvent(uint32_t type, const EventPoint& step, uint32_t buttons, int wheel)
{
    if (m_screenWidth < 0)
        fixScreenSize();
    EventPoint position;
    {
        std::lock_guard lock(m_positionMutex);
        m_absolutePos.x = std::clamp(m_absolutePos.x + step.x, 0, m_screenWidth - 1);
        m_absolutePos.y = std::clamp(m_absolutePos.y + step.y, 0, m_screenHeight - 1);
        position = m_absolutePos;
    }
    if (InputManager* manager = platformInput())
        if (manager->mouseCount() > 0 && manager->cursorEnabled())
            manager->showCursor(true);
    postEvent(new MouseEvent(type, position, buttons, step, static_cast<uint32_t>(wheel)));
}
