#include "rfbserver/SrfbGraphic.h"

#include "base/Logger.h"
#include "rfbserver/SrfbProto.h"
#include "rfbserver/SrfbServerHost.h"

#include <pthread.h>

#include <algorithm>

namespace {
constexpr size_t c_OverflowCount = 50;
}

SrfbGraphic::SrfbGraphic(SrfbServerHost* host)
    : m_host(host)
{
    host->screenSize(m_width, m_height);
    m_screen = GfRect { 0, 0, m_width - 1, m_height - 1 };
    m_request = m_screen;
}

SrfbGraphic::~SrfbGraphic()
{
    stopThread();
}

void SrfbGraphic::start(SrfbProto* proto)
{
    if (m_thread.started())
        return;
    m_proto = proto;
    m_runState = 0;
    // Joinable, so that stopping knows the thread no longer touches the copier.
    m_thread = NamedThread("SrfbGraphic", LogCat::Desktop, [this] { run(); });
    if (!m_thread.started())
        m_runState = 2;
    SetAllInvalid();
    wake();
}

void SrfbGraphic::stopThread()
{
    if (!m_thread.started())
        return;
    m_runState = 1;
    m_wake.release();
    m_thread.join();
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbGraphic::stopThread done");
}

void SrfbGraphic::run()
{
    pthread_setname_np(pthread_self(), "SrfbGraphic");
    while (m_runState == 0) {
        process();
        m_wake.acquire();
    }
    m_runState = 2;
}

bool SrfbGraphic::tryMerge(std::deque<GfRect>& queue, const GfRect& rect, size_t from)
{
    for (size_t i = from; i < queue.size(); ++i) {
        GfRect& q = queue[i];
        const GfRect u = q.united(rect);
        const int64_t s = rect.area() + q.area();
        if (u.area() <= s + s / 6) {
            q = u;
            return true;
        }
    }
    return false;
}

void SrfbGraphic::AddInvalid(const GfRect& rect)
{
    const GfRect clipped = rect.intersected(m_screen);
    if (clipped.isEmpty())
        return;
    size_t count;
    {
        std::lock_guard lock(m_dataLock);
        if (!tryMerge(m_invalid, clipped, 0))
            m_invalid.push_back(clipped);
        count = m_invalid.size();
    }
    if (count > c_OverflowCount) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbGraphic::AddInvalid Overflow SetAllInvalid");
        SetAllInvalid();
    }
}

void SrfbGraphic::SetAllInvalid()
{
    std::lock_guard lock(m_dataLock);
    m_invalid.assign(1, m_screen);
}

int SrfbGraphic::getInvalidCount() const
{
    std::lock_guard lock(m_dataLock);
    return static_cast<int>(m_invalid.size());
}

void SrfbGraphic::setRequestRegion(const GfRect& region)
{
    std::lock_guard lock(m_dataLock);
    m_request = region;
}

bool SrfbGraphic::getNextRect(GfRect& out)
{
    std::lock_guard lock(m_dataLock);
    for (size_t i = 0; i + 1 < m_invalid.size();) {
        if (tryMerge(m_invalid, m_invalid[i], i + 1)) {
            m_invalid[i] = m_invalid.front();
            m_invalid.pop_front();
            i = 0;
        } else {
            ++i;
        }
    }
    if (m_invalid.empty())
        return false;
    auto largest = std::max_element(
        m_invalid.begin(), m_invalid.end(), [](const GfRect& a, const GfRect& b) { return a.area() < b.area(); });
    std::iter_swap(m_invalid.begin(), largest);
    out = m_invalid.front().intersected(m_request);
    m_invalid.pop_front();
    return true;
}

void SrfbGraphic::process()
{
    if (m_proto == nullptr || !m_proto->updateRequested())
        return;
    GfRect rect;
    if (!getNextRect(rect) || rect.isEmpty())
        return;
    // The encoders read the buffer while they send: a format change waits.
    std::lock_guard lock(m_bufferLock);
    copyScreen(rect);
    m_proto->clearUpdateRequested();
    m_proto->sendUpdate(rect);
}

void SrfbGraphic::copyScreen(const GfRect& rect)
{
    if (rect.right >= m_width || rect.bottom >= m_height || m_buffer.empty()) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Info, "SrfbGraphic::copyScreen Invalid");
        return;
    }
    m_host->copyScreen(rect, m_mode, m_buffer.data(), static_cast<size_t>(m_width) * m_bytesPerPixel);
}

void SrfbGraphic::setColorMode(const rfbColorMode& mode)
{
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "SrfbGraphic::setColorMode bitsPerPixel=%d", mode.bitsPerPixel);
    std::lock_guard lock(m_bufferLock);
    m_mode = mode;
    m_bytesPerPixel = rfbBytesPerPixel(mode.bitsPerPixel);
    m_buffer.assign(static_cast<size_t>(m_width) * m_height * m_bytesPerPixel, 0);
}

SrfbPixels SrfbGraphic::pixels() const
{
    if (m_buffer.empty())
        return {};
    return { m_buffer.data(), static_cast<uint32_t>(m_width) * m_bytesPerPixel, m_bytesPerPixel, m_width, m_height };
}
