// The display's video plane, beneath the frame buffer's pages: the video
// sink draws decoded frames into windows of it, and where a page's pixels
// are transparent (the video fills' key colours have alpha 0) the plane
// shows through. On the panel this is the display controller's own plane.
// Where "/dev/fb0" is a regular file (the emulated screen of a host), the
// plane is emulated as the regular file "/dev/fb1" beside it: the screen's
// visible size, 32-bit pixel words 0xAARRGGBB, rows without padding, which
// tools/fbshot lays under the page. With a real frame-buffer device and no
// plane of that kind, open() answers null and nothing is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VideoPlane {
public:
    // The plane of the current system root, created black at the screen's
    // size when missing; null where the screen is not emulated or the file
    // cannot be mapped.
    static std::unique_ptr<VideoPlane> open();
    // "/dev/fb1" under the system root.
    static std::string path();
    ~VideoPlane();
    VideoPlane(const VideoPlane&) = delete;
    VideoPlane& operator=(const VideoPlane&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t stride() const { return static_cast<std::size_t>(m_width) * 4; }
    // The pixel words of row 0; rows follow each other.
    uint8_t* pixels() const { return m_pixels; }

private:
    VideoPlane(int width, int height, uint8_t* pixels, std::size_t length);

    int m_width;
    int m_height;
    uint8_t* m_pixels;
    std::size_t m_length;
};
