// The emulated frame-buffer device on a file system with and without room
// for its memory. Each case runs on a thread of its own in a mount namespace
// it makes, over a small RAM file system mounted there, so the machine's own
// mounts never see it.
#include "platform/FbDevice.h"
#include "platform/FbEmulatedState.h"

#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr uint32_t c_memory = 4 << 20;

struct Opened {
    bool mounted = false;
    std::string reason; // why the file system could not be made
    bool device = false;
    int error = 0;
    bool written = false; // every byte of the memory written through a mapping
};

// The device file, its state giving c_memory bytes of memory, on a RAM file
// system of `room` bytes, and what opening it gives.
Opened openOn(const std::string& folder, uint32_t room)
{
    Opened result;
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            result.reason = std::string("no mount namespace: ") + std::strerror(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(room);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            result.reason = std::string("no RAM file system: ") + std::strerror(errno);
            return;
        }
        result.mounted = true;
        const std::string path = folder + "/fb0";
        std::ofstream(path).flush();
        FbEmulatedState state = FbEmulatedState::fresh();
        state.memoryLength = c_memory;
        if (state.save(FbEmulatedState::pathFor(path))) {
            errno = 0;
            auto device = FbDevice::open(path);
            result.error = errno;
            result.device = device != nullptr;
            if (device != nullptr) {
                void* memory = device->map(0, c_memory);
                if (memory != MAP_FAILED) {
                    std::memset(memory, 0x5A, c_memory);
                    result.written = true;
                    FbDevice::unmap(memory, c_memory);
                }
            }
        }
        ::umount2(folder.c_str(), MNT_DETACH);
    }).join();
    return result;
}

class FbEmulatedDeviceRoom : public SysRootTest { };

// Without room the open is refused: a shared mapping over a file with no
// blocks behind it would end the process with SIGBUS at its first write.
TEST_F(FbEmulatedDeviceRoom, OpensOnlyWhereTheFileSystemHoldsItsMemory)
{
    struct Case {
        uint32_t room;
        bool opens;
    };
    const Case cases[] = { { 1 << 20, false }, { 16 << 20, true } };
    for (const Case& c : cases) {
        const std::string folder = sysroot.path("/tmp/fb" + std::to_string(c.room));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
        const Opened opened = openOn(folder, c.room);
        if (!opened.mounted)
            GTEST_SKIP() << opened.reason;
        EXPECT_EQ(opened.device, c.opens) << c.room;
        EXPECT_EQ(opened.written, c.opens) << c.room;
        if (!c.opens) {
            EXPECT_EQ(opened.error, ENOSPC) << c.room;
        }
    }
}

} // namespace
