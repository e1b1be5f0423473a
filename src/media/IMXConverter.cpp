#include "media/IMXConverter.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr int c_attempts = 5;
constexpr int c_taskMode = 20;
constexpr int c_maxRotatedHeight = 1024;

int alignUp8(int value)
{
    return (value + 7) / 8 * 8;
}

} // namespace

IMXConverter::IMXConverter(int width, int height, int extraWidth, int extraHeight, uint32_t inputFormat, int rotation,
    int outWidth, int outHeight)
{
    Logger* log = Logger::Instance();
    m_input.width = width + extraWidth;
    m_input.height = height + extraHeight;
    m_input.input_crop_win.win_w = width;
    m_input.input_crop_win.win_h = height;
    m_input.fmt = inputFormat;
    m_output.fmt = ipuFourcc("RGB3");
    const int alignedWidth = alignUp8(outWidth);
    const int alignedHeight = alignUp8(outHeight);
    if (rotation == 4 || rotation == 7) {
        m_output.width = alignedHeight;
        m_output.height = std::min(alignedWidth, c_maxRotatedHeight);
    } else {
        m_output.width = alignedWidth;
        m_output.height = alignedHeight;
    }
    m_output.rot = 0;
    log->Print("IMXConverter ctor: m_input.width = %d", m_input.width);
    log->Print("IMXConverter ctor: m_input.height = %d", m_input.height);
    log->Print("IMXConverter ctor: m_input.fmt = inputFormat = 0x%x", m_input.fmt);
    log->Print("IMXConverter ctor: m_input.input_crop_win.win_w: %d", m_input.input_crop_win.win_w);
    log->Print("IMXConverter ctor: m_input.input_crop_win.win_h: %d", m_input.input_crop_win.win_h);
    log->Print("IMXConverter ctor: m_output.width = %d", m_output.width);
    log->Print("IMXConverter ctor: m_output.height = %d", m_output.height);
    log->Print("IMXConverter ctor: m_output.rot = %d", m_output.rot);
}

IMXConverter::~IMXConverter()
{
    m_state.store(0);
    if (m_taskOpen)
        mxc_ipu_lib_task_uninit(&m_handle);
    std::free(m_result);
}

int IMXConverter::start(const void* frame, int length)
{
    Logger* log = Logger::Instance();
    if (m_taskOpen) {
        mxc_ipu_lib_task_uninit(&m_handle);
        m_taskOpen = false;
    }
    int result = -1;
    for (int attempt = 1; attempt <= c_attempts; ++attempt) {
        log->Print("IMXConverter::start Starting...");
        result = mxc_ipu_lib_task_init(&m_input, nullptr, &m_output, c_taskMode, &m_handle);
        if (result >= 0)
            break;
        ::usleep(1000);
        log->Print(
            "IMXConverter::start mxc_ipu_lib_task_init failed!  %d more snapshot attempts", c_attempts - attempt);
    }
    if (result < 0) {
        log->Print("IMXConverter::start mxc_ipu_lib_task_init epic failure!");
        return result;
    }
    m_taskOpen = true;
    if (!frame || length < 0 || length > m_handle.ifr_size) {
        log->Print("IMXConverter::start Buffer length too long for IPU config(%d) ipu(%d)", length, m_handle.ifr_size);
        return -1;
    }
    std::memcpy(m_handle.inbuf_start, frame, static_cast<std::size_t>(length));
    m_state.store(1);
    for (int attempt = 0; attempt < c_attempts; ++attempt) {
        result = mxc_ipu_lib_task_buf_update(&m_handle, 0, 0, 0, &IMXConverter::update_buffer, this);
        if (result >= 0)
            break;
        log->Print("IMXConverter::start Failed to update buf");
    }
    return result;
}

void IMXConverter::update_buffer(void* converter, int index)
{
    IMXConverter* self = static_cast<IMXConverter*>(converter);
    if (!self || index < 0 || index > 1 || !self->m_handle.outbuf_start[index])
        return;
    const std::size_t size = static_cast<std::size_t>(self->m_handle.ofr_size);
    uint8_t* result = static_cast<uint8_t*>(std::calloc(size, 1));
    // Without a result block the state stays "started": getBuffer keeps
    // answering -1 and the snapshot is given up.
    if (!result)
        return;
    std::memcpy(result, self->m_handle.outbuf_start[index], size);
    std::free(self->m_result);
    self->m_result = result;
    Logger::Instance()->Print("update_buffer: Callback... new size: %d, index %d", self->m_handle.ofr_size, index);
    self->m_state.store(2);
}

int IMXConverter::getBuffer(int* width, int* height, int* format, int size, void** buffer)
{
    (void)size;
    const int state = m_state.load();
    if (state < 2) {
        Logger::Instance()->Print("IMXConverter::getBuffer Not ready: %d", state);
        return -1;
    }
    if (width)
        *width = m_output.width;
    if (height)
        *height = m_output.height;
    if (format)
        *format = static_cast<int>(m_output.fmt);
    if (!buffer)
        return -1;
    if (*buffer) {
        Logger::Instance()->Print("IMXConverter::getBuffer Do not provide a buffer!");
        return 0;
    }
    void* copy = std::malloc(static_cast<std::size_t>(m_handle.ofr_size));
    if (!copy)
        return -1;
    std::memcpy(copy, m_result, static_cast<std::size_t>(m_handle.ofr_size));
    *buffer = copy;
    return m_handle.ofr_size;
}
