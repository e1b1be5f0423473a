/*
 * Keeps one frame image, its dirty rectangle and the connection state, and passes changes of the
 * last two to the attached view. Pixel writes are checked against the current size first; addDirty
 * grows a single rectangle, which updateView empties and hands over. Replacing or clearing the
 * image runs under the image mutex, the dirty rectangle and its bounds have their own lock, and
 * the state and view pointer are atomics. The state also decides whether a request to connect or
 * drop reaches the transport.
 */
#include "rfbclient/RfbBuffer.h"

#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "kv/KvMutex.h"
#include "rfbclient/RfbBufferView.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbRectWriter.h"
#include "rfbclient/RfbTcp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

RfbBuffer::RfbBuffer(const GfString& host, unsigned port)
    : m_tcp(std::make_unique<RfbTcp>(this, host, port))
    , m_proto(std::make_unique<RfbProto>(this))
    , m_imageMutex(makeKvMutex())
{
    m_proto->setStream(m_tcp.get());
    if (::pipe2(m_pipe, O_CLOEXEC) != 0) {
        // With both ends at -1, wake does nothing and the destructor has nothing to close.
        m_pipe[0] = m_pipe[1] = -1;
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn,
            "RfbBuffer ctor: Pipe creation error for host[%s], port[%u]", host.c_str(), port);
    }
}

RfbBuffer::~RfbBuffer()
{
    // The transport first: its threads use the protocol and the image.
    m_tcp.reset();
    m_proto.reset();
    delete m_image;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

// The texts are literals, so the caller frees nothing; an unknown state gives an empty text, not
// null.
const char* RfbBuffer::stateText(int state)
{
    switch (state) {
    case c_stateNone:
        return "No connection";
    case c_stateHostFailed:
        return "connection failed Host";
    case c_stateServerError:
        return "connection failed Server Error";
    case c_statePassword:
        return "connection failed password";
    case c_stateTerminated:
        return "connection terminated";
    case c_stateAttempting:
        return "Attempting connection";
    case c_stateConnected:
        return "connected";
    default:
        return "";
    }
}

bool RfbBuffer::resize(int w, int h)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbBuffer::resize() %dx%d", w, h);
    if (m_image == nullptr || w != m_width || h != m_height) {
        // Held from the delete until the new size is set, so that a holder of the image mutex sees
        // neither a deleted image nor a size that does not match it.
        RfbImageLock replacing(*this);
        delete m_image;
        m_image = GfImage::getFactory()->create(w, h, 32, false, GfString(), 0, 0, 0, 0);
        // An image object without pixel memory counts as no image.
        if (m_image != nullptr && !m_image->hasPixels()) {
            delete m_image;
            m_image = nullptr;
        }
        if (m_image != nullptr)
            m_image->setAlphaState(GfImage::c_opaque);
        // Without an image the size is 0 x 0, so that a later resize to the same w x h tries
        // again.
        m_width = m_image != nullptr ? w : 0;
        m_height = m_image != nullptr ? h : 0;
        // Given back here because reset() below takes the image mutex itself.
        replacing.release();
        if (m_image == nullptr) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "RfbBuffer::resize() no image of %dx%d", w, h);
            std::lock_guard<std::mutex> lock(m_dirtyLock);
            m_bounds = GfRect();
            m_dirty = GfRect();
            return false;
        }
    }
    reset();
    return true;
}

void RfbBuffer::reset()
{
    RfbImageLock clearing(*this);
    {
        std::lock_guard<std::mutex> lock(m_dirtyLock);
        // Edges are inclusive: a 640 x 480 frame has the bounds 0, 0, 639, 479.
        m_bounds = GfRect { 0, 0, m_width - 1, m_height - 1 };
        m_dirty = m_bounds;
    }
    if (m_image != nullptr) {
        m_image->beginPixelWrite();
        m_image->fill(0xFF000000u);
    }
}

// An empty area passes, even with x equal to m_width, so callers deal with zero sizes themselves.
bool RfbBuffer::inside(int x, int y, int w, int h) const
{
    // 64-bit sums: the server's 16-bit fields can never wrap them.
    return m_image != nullptr && x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t(x) + w <= m_width
        && int64_t(y) + h <= m_height;
}

int RfbBuffer::setRow(int x, int y, int w, const uint32_t* pixels)
{
    return setRect(x, y, w, 1, pixels);
}

// One write through a writer of its own area: what lies wholly inside the
// frame is written, anything else refused.
int RfbBuffer::setRect(int x, int y, int w, int h, const uint32_t* pixels)
{
    RfbRectWriter area(this, x, y, w, h);
    return area.direct() ? area.set(x, y, w, h, pixels) : 1;
}

int RfbBuffer::fillRect(int x, int y, int w, int h, uint32_t colour)
{
    RfbRectWriter area(this, x, y, w, h);
    return area.direct() ? area.fill(x, y, w, h, colour) : 1;
}

int RfbBuffer::copyRect(int dx, int dy, int w, int h, int sx, int sy)
{
    if (!inside(dx, dy, w, h) || !inside(sx, sy, w, h))
        return 1;
    // Marked before the early return, so that a copy onto itself still counts as a change.
    addDirty(dx, dy, w, h);
    if ((dx == sx && dy == sy) || w == 0 || h == 0)
        return 0;
    m_image->beginPixelWrite();
    RfbImagePixels pixels(*m_image);
    unsigned char* base = pixels.get();
    if (base == nullptr)
        return 1;
    const int stride = m_image->getStride();
    // The stride is in bytes and so is added before the cast; the x offsets added to the result
    // count pixels.
    auto rowAt = [&](int y) { return reinterpret_cast<uint32_t*>(base + size_t(y) * stride); };
    // Rows run away from the overlap; memmove makes the pixels within a row
    // safe in either direction.
    if (dy <= sy) {
        for (int row = 0; row < h; ++row)
            std::memmove(rowAt(dy + row) + dx, rowAt(sy + row) + sx, size_t(w) * 4);
    } else {
        // Moving 3 rows from y 0 to y 1 copies row 2, then 1, then 0; from the top, row 0 would
        // overwrite row 1 before it was read.
        for (int row = h - 1; row >= 0; --row)
            std::memmove(rowAt(dy + row) + dx, rowAt(sy + row) + sx, size_t(w) * 4);
    }
    return 0;
}

uint32_t RfbBuffer::pixel(int x, int y) const
{
    if (!inside(x, y, 1, 1))
        return 0;
    RfbImagePixels pixels(*m_image);
    return reinterpret_cast<const uint32_t*>(pixels.get() + size_t(y) * m_image->getStride())[x];
}

void RfbBuffer::addDirty(int x, int y, int w, int h)
{
    std::lock_guard<std::mutex> lock(m_dirtyLock);
    const GfRect area { x, y, x + w - 1, y + h - 1 };
    // An area partly outside the bounds is ignored as a whole, not clipped; a width of 0 puts
    // right at x - 1, which makes the area empty.
    if (area.isEmpty() || area.left < m_bounds.left || area.right > m_bounds.right || area.top < m_bounds.top
        || area.bottom > m_bounds.bottom)
        return;
    // One rectangle covers all changes, so two small ones in opposite corners mark the whole
    // frame.
    m_dirty = m_dirty.united(area);
}

void RfbBuffer::clearDirty()
{
    std::lock_guard<std::mutex> lock(m_dirtyLock);
    m_dirty = GfRect();
}

void RfbBuffer::setAllDirty()
{
    std::lock_guard<std::mutex> lock(m_dirtyLock);
    m_dirty = m_bounds;
}

GfRect RfbBuffer::dirty() const
{
    std::lock_guard<std::mutex> lock(m_dirtyLock);
    return m_dirty;
}

void RfbBuffer::updateView()
{
    GfRect area;
    {
        std::lock_guard<std::mutex> lock(m_dirtyLock);
        area = m_dirty;
        // Emptied only when a view is there to be told; without one the changes add up until
        // attachView calls this method.
        if (m_view.load() != nullptr)
            m_dirty = GfRect();
    }
    // Called after the lock is given back, so that the view may call dirty() or addDirty() without
    // blocking on it.
    RfbBufferView* view = m_view.load();
    if (view != nullptr && !area.isEmpty())
        view->rfbAreaChanged(this, area);
}

void RfbBuffer::attachView(RfbBufferView* view)
{
    if (m_view.exchange(view) == view)
        return;
    // The new view learns the current state first, then the area still pending.
    if (view != nullptr)
        view->rfbStateChanged(this, m_state.load());
    updateView();
}

void RfbBuffer::detachView(RfbBufferView* view)
{
    RfbBufferView* expected = view;
    // Cleared only if this view is still the attached one, so that a late detach leaves its
    // successor in place.
    m_view.compare_exchange_strong(expected, nullptr);
}

void RfbBuffer::setState(int state)
{
    // The exchange returns the previous state, so a repeated one is not reported again.
    if (m_state.exchange(state) == state)
        return;
    RfbBufferView* view = m_view.load();
    if (view != nullptr)
        view->rfbStateChanged(this, state);
}

void RfbBuffer::connect()
{
    // States above 9 are an attempt under way (10) or an open connection (11); neither is started
    // twice.
    if (m_state.load() > 9)
        return;
    // Set before the attempt starts, so that it cannot overwrite a state the attempt itself
    // reports.
    setState(c_stateAttempting);
    m_tcp->connectToServer();
}

void RfbBuffer::dropConnection()
{
    if (m_state.load() > 9)
        m_tcp->dropConnectionToServer();
}

void RfbBuffer::wake(const GfString& text)
{
    if (m_pipe[1] < 0)
        return;
    // With its terminating zero, as the receive thread logs it as text.
    const ssize_t written = ::write(m_pipe[1], text.c_str(), text.size() + 1);
    (void)written;
}

void RfbBuffer::takeMutexImage()
{
    kvMutexLock(m_imageMutex.get(), -1, "RfbBuffer image");
}

void RfbBuffer::giveMutexImage()
{
    kvMutexUnlock(m_imageMutex.get());
}
