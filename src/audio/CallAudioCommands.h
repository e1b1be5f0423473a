// The audio commands of a running call, shared by the intercom and the SIP
// call audio: "TALK" and "LISTEN" start the audio (the caller's part),
// "MUTEMIC" sets the microphone mute of an audio device, "SPEAKERLEVEL" its
// VoIP volume (shown on level 9 of port 0), "MICLEVEL" its capture gain
// (level 10). Words are compared without regard to case over their own
// length, so "talk" and "TALKING" are TALK.
#pragma once

class SetupInterface;

namespace CallAudioCommands {

enum class Word { Talk, Listen, MuteMic, SpeakerLevel, MicLevel, Other };

Word parse(const char* command);
// MUTEMIC, SPEAKERLEVEL and MICLEVEL on the settings and levels (device 0:
// the current one); then the setup pages, when there are, refresh their
// feedback.
void applySetting(Word word, int value, int device, SetupInterface* setup);
// Whether the settings mute the current audio device's capture.
bool isMicMuted();

} // namespace CallAudioCommands
