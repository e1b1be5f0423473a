#include "audio/UlawFile.h"

#include "audio/DSPDevice.h"
#include "base/Logger.h"

#include <memory>

namespace {

constexpr int c_blockBytes = 80;

} // namespace

UlawFile::UlawFile(const char* path, SoundManagerInterface& output)
    : AudioFile(path, output)
{
}

int16_t UlawFile::toLinear(uint8_t ulaw)
{
    const int u = ~ulaw & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

void UlawFile::stop()
{
    // The flag first: a write that returns while the device is being
    // stopped must find it, or the play writes on.
    m_stop = true;
    DSPDevice::getInstance()->forceStopSound();
}

bool UlawFile::openFile()
{
    m_fileSize = 0;
    if (!AudioFile::openFile()) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "UlawFile::openFile: failed to stat file");
        return false;
    }
    m_fileSize = fileSize();
    if (m_fileSize < 0) {
        m_fileSize = 0;
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "UlawFile::openFile: failed to stat file");
        return false;
    }
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "UlawFile::openFile: FileSize = %lld bytes", m_fileSize);
    return true;
}

bool UlawFile::decodeToDSP(int)
{
    DSPDevice* device = DSPDevice::getInstance();
    // The device takes linear samples; the blocking writes pace the loop.
    DSPDevice::AudioParams params { 1, 8000, 16 };
    device->setALSAParams(&params);
    auto block = std::make_unique<SampleBlock>();
    block->channels = 1;
    block->sampleRate = 8000;
    long long limit = static_cast<long long>(device->getChunkSize());
    if (limit <= 0 || limit > SampleBlock::c_maxFrames)
        limit = SampleBlock::c_maxFrames;
    long long remaining = m_fileSize;
    uint8_t bytes[c_blockBytes];
    block->length = 0;
    while (remaining > 0 && !m_stop) {
        const long r = readFully(bytes, c_blockBytes);
        // A short or failed read ends the file: never loop on it.
        if (r <= 0)
            break;
        for (long i = 0; i < r; ++i) {
            if (block->length == limit) {
                device->write(*block, 16);
                block->length = 0;
            }
            block->left[block->length++] = toLinear(bytes[i]);
        }
        remaining -= r;
    }
    if (block->length > 0 && !m_stop)
        device->write(*block, 16);
    return true;
}
