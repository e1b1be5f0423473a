#include "platform/VideoPlane.h"

#include "kv/kvSysRoot.h"
#include "platform/FbEmulatedState.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* c_screenPath = "/dev/fb0";
constexpr const char* c_planePath = "/dev/fb1";
constexpr uint32_t c_maxSide = 8192;

} // namespace

std::string VideoPlane::path()
{
    return kvSysPath(c_planePath);
}

std::unique_ptr<VideoPlane> VideoPlane::open()
{
    const std::string screen = kvSysPath(c_screenPath);
    struct stat info { };
    // Only the emulated screen has an emulated plane; a real device is left
    // alone.
    if (::stat(screen.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    FbEmulatedState state = FbEmulatedState::fresh();
    state.load(FbEmulatedState::pathFor(screen));
    if (state.xres == 0 || state.yres == 0 || state.xres > c_maxSide || state.yres > c_maxSide)
        return nullptr;
    const std::string plane = path();
    if (::lstat(plane.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return nullptr;
    const int fd = ::open(plane.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(state.xres) * state.yres * 4;
    if (::fstat(fd, &info) != 0
        || (static_cast<std::size_t>(info.st_size) < length && ::ftruncate(fd, static_cast<off_t>(length)) != 0)) {
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (memory == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<VideoPlane>(new VideoPlane(
        static_cast<int>(state.xres), static_cast<int>(state.yres), static_cast<uint8_t*>(memory), length));
}

VideoPlane::VideoPlane(int width, int height, uint8_t* pixels, std::size_t length)
    : m_width(width)
    , m_height(height)
    , m_pixels(pixels)
    , m_length(length)
{
}

VideoPlane::~VideoPlane()
{
    ::munmap(m_pixels, m_length);
}
