#include "rfbserver/SrfbEntry.h"

#include "rfbserver/SrfbGraphic.h"
#include "rfbserver/SrfbProto.h"
#include "rfbserver/SrfbServer.h"
#include "rfbserver/SrfbServerHost.h"
#include "rfbserver/SrfbTcp.h"

#include <arpa/inet.h>

#include <random>

SrfbEntry::SrfbEntry(int slot_, int socket, uint16_t port, uint32_t address, SrfbServer* server)
    : slot(slot_)
    , clientPort(port)
    , clientAddress(address)
    , m_server(server)
    , m_graphic(std::make_unique<SrfbGraphic>(server->host()))
{
    m_proto = std::make_unique<SrfbProto>(nullptr, m_graphic.get(), this);
    m_tcp = std::make_unique<SrfbTcp>(
        socket, m_proto.get(), [this] { connected = true; },
        [this] {
            removeRequested = true;
            m_server->clientEnded();
        });
    m_proto->setConnection(m_tcp.get());
}

// The receive thread first (no more requests), then the copier, whose last
// send then finds the socket shut.
SrfbEntry::~SrfbEntry()
{
    m_tcp->stopRx();
    m_graphic->stopThread();
}

void SrfbEntry::start()
{
    m_tcp->startRx();
}

std::string SrfbEntry::addressText() const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a { clientAddress };
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

GfString SrfbEntry::password() const
{
    return m_server->getPassword();
}
GfString SrfbEntry::desktopName() const
{
    return m_server->getName();
}
void SrfbEntry::screenSize(int& width, int& height) const
{
    m_server->host()->screenSize(width, height);
}

void SrfbEntry::randomBytes(uint8_t* out, int n)
{
    std::random_device device;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(device());
}

void SrfbEntry::copierSetColorMode(const rfbColorMode& mode)
{
    m_graphic->setColorMode(mode);
}

void SrfbEntry::copierRequest(const GfRect& region, bool incremental)
{
    m_graphic->setRequestRegion(region);
    if (!incremental)
        m_graphic->AddInvalid(region);
}

void SrfbEntry::copierWake()
{
    m_graphic->wake();
}

void SrfbEntry::copierStart()
{
    m_graphic->start(m_proto.get());
}
void SrfbEntry::pointerEvent(int type, int x, int y, int buttons)
{
    m_server->host()->pointerEvent(type, x, y, buttons);
}
void SrfbEntry::postKeyEvent(KeyboardEvent* event)
{
    m_server->host()->postKeyEvent(event);
}
void SrfbEntry::activity()
{
    m_server->resetActivityTimeout(this);
}
