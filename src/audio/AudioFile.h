// A player made for one sound file: play opens the file and the PCM output,
// decodes into it, drains and closes; stop (from any thread) ends a running
// play early. The output is the current playback device of the sound
// manager the player is made for.
#pragma once

#include <string>

class SoundManagerInterface;

class AudioFile {
public:
    AudioFile(const char* path, SoundManagerInterface& output);
    virtual ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    virtual bool play(int resampleRate);
    virtual void stop() = 0;

protected:
    virtual bool openFile();
    virtual void closeFile();
    virtual int getFragment() { return 0x8000f; }
    virtual bool decodeToDSP(int resampleRate) = 0;

    // The file size from the open descriptor; -1 when it cannot be had.
    long long fileSize() const;
    // Reads until count bytes arrived, the file ends or a read fails.
    long readFully(void* buffer, unsigned long count);

    int m_fd = -1;
    std::string m_path;
    SoundManagerInterface& m_output;
};
