/*
 * Carries the part of playing a sound file that does not depend on its format: play opens the
 * file, then the output device, lets the subclass's decodeToDSP do the work, and closes both
 * again. The steps share the descriptor m_fd, which is -1 while no file is open, so a decoder may
 * use fileSize and readFully only between openFile and closeFile.
 */
#include "audio/AudioFile.h"

#include "audio/DSPDevice.h"
#include "base/Logger.h"
#include "core/SoundManagerInterface.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AudioFile::AudioFile(const char* path, SoundManagerInterface& output)
    : m_path(path ? path : "")
    , m_output(output)
{
}

AudioFile::~AudioFile()
{
    // In a destructor this runs the version of this class, even when a subclass overrides
    // closeFile.
    closeFile();
}

bool AudioFile::openFile()
{
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void AudioFile::closeFile()
{
    if (m_fd < 0)
        return;
    if (::close(m_fd) == 0)
        m_fd = -1;
    else
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "AudioFile::closeFile error: %s", std::strerror(errno));
    // The descriptor is given up after a failed close too: Linux has normally released the number
    // by then, and closing it again could hit a file opened since.
    m_fd = -1;
}

long long AudioFile::fileSize() const
{
    struct stat st { };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

long AudioFile::readFully(void* buffer, unsigned long count)
{
    unsigned long done = 0;
    while (done < count) {
        const ssize_t r = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        // A signal that interrupts the read is no failure, so it is tried again. End of file or
        // another error ends the loop, and the caller sees a count smaller than it asked for.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<unsigned long>(r);
    }
    return static_cast<long>(done);
}

bool AudioFile::play(int resampleRate)
{
    Logger* log = Logger::Instance();
    bool result = false;
    if (!openFile()) {
        log->Log(LogCat::Misc, LogLevel::Error, "AudioFile::play Could not open file [%s]:", m_path.c_str());
    } else {
        DSPDevice* device = DSPDevice::getInstance();
        if (!device->openDSP(m_output.getPlaybackDevice(SoundDeviceCurrent))) {
            log->Log(
                LogCat::Misc, LogLevel::Error, "AudioFile::play Could not open DSP device: %s", std::strerror(errno));
        } else {
            result = decodeToDSP(resampleRate);
            // Drained before closing and whatever decoding returned, so that sound already queued
            // is not cut off.
            device->drain();
            device->closeDSP();
        }
    }
    closeFile();
    return result;
}
