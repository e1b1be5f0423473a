/*
 * Opens the frame-buffer path and chooses the device class by the kind of file found there;
 * anything but a character device or a regular file fails with ENODEV. The returned object owns
 * the descriptor, makes its mappings from it and closes it at the end.
 */
#include "platform/FbDevice.h"

#include "platform/FbEmulatedDevice.h"
#include "platform/FbKernelDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<FbDevice> FbDevice::open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (S_ISCHR(info.st_mode))
        return std::make_unique<FbKernelDevice>(fd);
    if (S_ISREG(info.st_mode)) {
        auto device = FbEmulatedDevice::create(fd, path);
        if (device == nullptr) {
            // close() may overwrite errno, so the reason create() failed is carried across it.
            int error = errno;
            ::close(fd);
            errno = error;
        }
        return device;
    }
    ::close(fd);
    errno = ENODEV;
    return nullptr;
}

FbDevice::~FbDevice()
{
    // Negative once create() has handed the descriptor back, which avoids closing it twice.
    if (m_fd >= 0)
        ::close(m_fd);
}

void* FbDevice::map(std::size_t offset, std::size_t length)
{
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, static_cast<off_t>(offset));
    if (address != MAP_FAILED)
        prepareMapping(address, length);
    return address;
}

int FbDevice::unmap(void* address, std::size_t length)
{
    return ::munmap(address, length);
}
