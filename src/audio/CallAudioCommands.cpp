/*
 * Maps a command word to a Word value, then applies the three words that change a mute or a level.
 * The caller parses first and hands the result to applySetting, which writes LocalInfo and, for
 * the two levels, also sends the new value through LevelDispatcher. Nothing is stored here;
 * isMicMuted reads its answer from LocalInfo each time.
 */
#include "audio/CallAudioCommands.h"

#include "base/nVariant.h"
#include "core/SetupInterface.h"
#include "event/LevelDispatcher.h"
#include "settings/LocalInfo.h"

#include <cstring>
#include <strings.h>

namespace CallAudioCommands {

namespace {

    constexpr uint16_t c_speakerLevel = 9;
    constexpr uint16_t c_micLevel = 10;

    bool is(const char* command, const char* word)
    {
        // A command shorter than the word, such as "MUTE" against "MUTEMIC", differs at its
        // terminating null and does not match.
        return ::strncasecmp(command, word, std::strlen(word)) == 0;
    }

    void sendLevel(uint16_t level, int value)
    {
        nVariant variant;
        // One byte is sent, so 300 would go out as 44.
        variant.setUByte(static_cast<uint8_t>(value & 0xFF));
        if (LevelDispatcher* levels = LevelDispatcher::getInstance())
            levels->sendLevel(0, level, &variant, nullptr);
    }

} // namespace

Word parse(const char* command)
{
    if (command == nullptr)
        return Word::Other;
    if (is(command, "TALK"))
        return Word::Talk;
    if (is(command, "LISTEN"))
        return Word::Listen;
    if (is(command, "MUTEMIC"))
        return Word::MuteMic;
    if (is(command, "SPEAKERLEVEL"))
        return Word::SpeakerLevel;
    if (is(command, "MICLEVEL"))
        return Word::MicLevel;
    return Word::Other;
}

void applySetting(Word word, int value, int device, SetupInterface* setup)
{
    LocalInfo* settings = LocalInfo::getInstance();
    switch (word) {
    case Word::MuteMic:
        settings->setMicVolumeMute(static_cast<uint16_t>(value));
        settings->setCodecGainMute(static_cast<uint16_t>(value), device);
        break;
    case Word::SpeakerLevel:
        settings->setVoipVolume(value, device);
        sendLevel(c_speakerLevel, value);
        break;
    case Word::MicLevel:
        settings->setCodecGain(value, device);
        sendLevel(c_micLevel, value);
        break;
    // Talk, Listen and Other change no setting, yet the setup refresh below still runs.
    default:
        break;
    }
    if (setup != nullptr)
        setup->setupApiRefresh();
}

bool isMicMuted()
{
    // Device 0: the audio device in use.
    return LocalInfo::getInstance()->getCodecGainMute(0) == 1;
}

} // namespace CallAudioCommands
