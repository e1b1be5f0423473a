// A card of the video expansion box, in one of the card manager's slots.
//
// The card manager turns key=value command texts into calls of the card of
// slot 0 (the active card) and polls it for the box's presence; a card turns
// those calls into requests to the box. Every operation has a neutral default,
// so a card overrides only what it serves. Type 0 means no card: the manager
// skips such a card silently.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class CardManager;
class KvCLIPrinter;

class CardBase {
public:
    // Ids of the command keys, shared by the manager and processParameters.
    enum CommandId : int {
        Unknown = 0,
        Input = 1,
        Sharpness,
        Interlace,
        SyncOnGreen,
        Resolution,
        QueryResolution,
        QueryInput,
        Start,
        Stop,
        QueryStream,
        Snapshot,
        QuerySnapshot,
        Reboot,
        Server,
        Url,
        VideoMode,
        AudioVideoEnable,
        VideoInput,
        QueryStatus
    };
    // Command texts are cut to this many bytes.
    static constexpr int c_commandBytes = 999;

    // The manager the card reports to (not owned).
    explicit CardBase(uint8_t slot, CardManager* manager);
    virtual ~CardBase() = default;
    CardBase(const CardBase&) = delete;
    CardBase& operator=(const CardBase&) = delete;

    virtual GfString getStatusValue(const GfString& /*key*/) { return {}; }
    virtual void setStatusValue(const GfString& /*key*/, const GfString& /*value*/) { }
    virtual void clearStatus() { }
    virtual int executeCommand(int /*id*/, const char* /*text*/) { return 0; }
    virtual bool setParameter(int /*id*/, const char* /*text*/) { return false; }
    // One element of a box reply; true when it was stored.
    virtual bool statusElement(int /*id*/, const char* /*name*/, const char* /*value*/, const char* /*attribute*/)
    {
        return false;
    }
    virtual void setVideoRect(int x, int y, int width, int height) = 0;
    virtual void onBoxFound() { }
    // True while the box answers.
    virtual bool checkStatus(bool /*force*/) { return false; }
    virtual void setInput(int /*input*/) { }
    virtual void inputSelected(int /*input*/) { }
    virtual uint8_t getType() const { return m_type; }
    // Empties the message text and returns it.
    virtual GfString getMessage();
    virtual int setInputResCommand(const char* /*text*/) { return 0; }
    virtual void queryInput() { }
    virtual void queryResolution() { }
    virtual void startStream(const char* /*text*/) { }
    virtual void stopStream() { }
    virtual void setVideoMode(const char* /*format*/, const char* /*resolution*/) { }
    virtual void setAudioVideoEnable(const GfString& /*mode*/) { }
    virtual bool isVideoOnly() { return true; }
    virtual void setVideoInputOnOff(const GfString& /*value*/) { }
    virtual GfString queryStream() { return {}; }
    // Answers the master with the status value of key under messageId.
    virtual void queryStatus(const GfString& /*key*/, long /*messageId*/) { }
    // The status values on the telnet console.
    virtual void printStatus(KvCLIPrinter& /*printer*/) { }
    virtual void requestTimeSync() { }

    // Runs each known key=value pair of text through executeCommand, up to
    // the first unknown key; true when one of them did something.
    bool processParameters(const char* text);

    uint8_t getSlot() const { return m_slot; }
    const GfString& getStatus() const { return m_status; }

    // The key table ("input" 1 ... "querystatus" 19; 0 for others) and the
    // input table ("composite" 1 ... "dvi" 7).
    static int lookupCommand(const char* key);
    static int lookupInput(const char* name);
    // The first c_commandBytes bytes of text, lower-cased.
    static GfString lowerCommand(const char* text);

protected:
    CardManager* manager() const { return m_manager; }
    void setType(uint8_t type) { m_type = type; }

private:
    CardManager* m_manager;
    GfString m_status { "No Status" };
    GfString m_message;
    uint8_t m_type = 0;
    uint8_t m_slot;
};
