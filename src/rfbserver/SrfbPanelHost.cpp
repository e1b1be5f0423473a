#include "rfbserver/SrfbPanelHost.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfGraphic.h"
#include "kv/KvHeld.h"
#include "rfbserver/SrfbPixelConvert.h"
#include "settings/LocalInfo.h"

#include <memory>

namespace {
constexpr uint16_t c_MasterPort = 1;

// The engine's paint mutex held for one scope, reported at the given site.
class PaintHeld {
public:
    PaintHeld(GfGraphic& graphic, const char* file, int line, const char* function)
    {
        graphic.takePaintMutex(file, line, function);
        m_held.reset(&graphic);
    }

private:
    struct Give {
        void operator()(GfGraphic* graphic) const { graphic->givePaintMutex(); }
    };
    std::unique_ptr<GfGraphic, Give> m_held;
};
} // namespace

SrfbPanelHost::SrfbPanelHost(
    GfGraphic& graphic, App& app, ServiceRef<SetupInterface> setup, StringCommandDispatcher& strings)
    : m_graphic(graphic)
    , m_app(app)
    , m_setup(setup)
    , m_strings(strings)
{
}

SrfbSettings SrfbPanelHost::settingsOf(const LocalInfo& info)
{
    SrfbSettings s;
    s.webEnable = info.get(&LocalRecord::webEnable);
    s.webPort = info.get(&LocalRecord::webPort);
    s.webMaxConnect = info.get(&LocalRecord::webMaxConnect);
    s.webMaxTimeout = info.get(&LocalRecord::webMaxTimeout);
    s.webPassword = info.get(&LocalRecord::webPassword);
    s.webName = info.get(&LocalRecord::webName);
    return s;
}

void SrfbPanelHost::screenSize(int& width, int& height) const
{
    width = m_graphic.getWidth();
    height = m_graphic.getHeight();
}

// Under the draw lock alone: the painting thread cannot change the rows
// while they are converted.
bool SrfbPanelHost::copyScreen(const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride)
{
    PaintHeld paint(m_graphic, __FILE__, __LINE__, "void SrfbGraphic::copyScreen(const GfRect&)");
    GfBuffer* buffer = m_graphic.getCaptureBuffer();
    if (buffer == nullptr)
        return false;
    // Given whatever the lock returned: a blitter buffer holds its mutex
    // from the lock on, even when the lock failed.
    KvHeld<&GfBuffer::lockMemBuf, &GfBuffer::unlockMemBuf> pixels(*buffer);
    GfRgb* base = pixels.get();
    if (base != nullptr)
        srfbConvertRect([&](int y) { return buffer->scanLine(base, y); }, rect, mode, dst, dstStride);
    return base != nullptr;
}

void SrfbPanelHost::pointerEvent(int type, int x, int y, int buttons)
{
    m_app.postEvent(
        new MouseEvent(static_cast<Event::EventType>(type), EventPoint { x, y, 0 }, static_cast<uint32_t>(buttons), 0));
}

void SrfbPanelHost::postKeyEvent(KeyboardEvent* event)
{
    m_app.postEvent(event);
}

void SrfbPanelHost::notifyMaster(const std::string& text)
{
    nStringVariant message(1);
    message = text.c_str();
    m_strings.sendString(c_MasterPort, &message);
}

void SrfbPanelHost::connectCount(int count)
{
    // The web-control setup page shows how many viewers are connected.
    if (SetupInterface* setup = m_setup.get())
        setup->setupApiSetWebConnections(count & 0xFFFF);
    Logger::Instance()->Log(
        LogCat::Debug, LogLevel::Diag, "SrfbServer:: CurConnect=%d AFTER APP SETUP INSTANCE", count);
}

void SrfbPanelHost::setUpdateObserver(GraphicUpdateInterface* observer)
{
    GfGraphic* g = &m_graphic;
    g->setUpdateObserver(observer);
    if (observer != nullptr)
        g->SetAllInvalid();
}
