// One decoded video frame turned into a packed 24-bit RGB picture of a given
// size by one IPU task: the snapshot of a stream (IMXDecoder::getSnapshot).
// The frame as stored may carry extra columns on the right and rows at the
// bottom; only the picture proper is converted. Output sides are raised to
// multiples of 8; for the quarter-turn rotation codes (4, 7) width and height
// change places and the height is capped at 1024, while the task itself turns
// nothing. A converter converts one frame.
#pragma once

#include "platform/IpuTask.h"

#include <atomic>
#include <cstdint>

class IMXConverter {
public:
    IMXConverter(int width, int height, int extraWidth, int extraHeight, uint32_t inputFormat, int rotation,
        int outWidth, int outHeight);
    ~IMXConverter();
    IMXConverter(const IMXConverter&) = delete;
    IMXConverter& operator=(const IMXConverter&) = delete;

    // Negative on failure; otherwise the task's result of starting.
    int start(const void* frame, int length);
    // -1 until the result is there; 0 when *buffer already points at a block;
    // else the output frame size, with a copy in a new block in *buffer that
    // the caller frees with free().
    int getBuffer(int* width, int* height, int* format, int size, void** buffer);

    const IpuInput& input() const { return m_input; }
    const IpuOutput& output() const { return m_output; }

    // The task's output callback.
    static void update_buffer(void* converter, int index);

private:
    IpuInput m_input;
    IpuOutput m_output;
    IpuTaskHandle m_handle;
    bool m_taskOpen = false;
    uint8_t* m_result = nullptr;
    // The hand-over between the callback and getBuffer: stored after the
    // result is filled, loaded before it is read.
    std::atomic<int> m_state { 0 };
};
