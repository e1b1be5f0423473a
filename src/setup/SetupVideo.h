// The video input setup pages: the current card slot of the video expansion,
// its names and status, the setup page that suits its card, and the card's
// adjustments as up/down buttons, bargraphs and value texts, all on port 0.
//
// Channel and level events come on the event loop, held-button ticks and the
// commit timer on timer threads; the words they share are atomics, the texts
// kept for comparison are behind a mutex.
#pragma once

#include "base/GfString.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PHALVideoRGB;
class SetupVideoOwner;

class SetupVideo {
public:
    static constexpr uint32_t c_commitPeriodMs = 500;
    static constexpr int c_slots = 4;

    // The video interface is taken from the owner once.
    explicit SetupVideo(SetupVideoOwner& owner);
    virtual ~SetupVideo();
    SetupVideo(const SetupVideo&) = delete;
    SetupVideo& operator=(const SetupVideo&) = delete;

    void checkChannelInput(uint16_t port, uint16_t channel, int state);
    // One step of a held button: at the press and at every repeat tick.
    void checkRepeatKey(uint16_t channel);
    void levelInput(uint16_t port, uint16_t level, uint8_t value);
    void onCommitTimer();
    void refreshSlot(int slot);

    void selectFirstSlot();
    void updateScreen();
    void flipVideoRgbPage(bool flag);
    void flipQuillonVideoRgbPage(bool flag);
    // id 0 refreshes everything, another only what that channel drives.
    void updateRgbControls(int id, bool sendLevels);
    void updateVideoControls(int id, bool sendLevels);
    void updateSlotNames(bool force);

    int currentSlot() const { return m_currentSlot.load(); }
    bool commitPending() const { return m_commitPending.load(); }

    // value against maximum in percent (0 for a maximum below 1), and back.
    static uint8_t toPercent(int value, int maximum);
    static uint8_t fromPercent(int percent, int maximum);

    // One adjustment of the card as the page shows it (SetupVideo.cpp).
    struct Adjustment;

private:
    static const Adjustment* findLevel(uint16_t level);

    uint8_t slot() const { return static_cast<uint8_t>(m_currentSlot.load()); }
    bool hasSlots() const;
    bool holdsCard(int slot) const;
    bool systemPageCurrent();
    bool repeatChannel(uint16_t channel) const;
    void text(uint32_t address, const GfString& value);
    void enable(uint32_t address, bool on);
    void show(uint32_t address, bool on);
    void hideSlotSelects();
    void selectSlot(int slot);
    void sendAdjustment(const Adjustment& adjustment, bool sendLevel);
    void sendInputName();
    // Shows or hides the RGB controls popup by the current input.
    void applyRgbControlsRule();
    bool rgbInput();
    // Stores text in stored unless it is there already (and not forced);
    // true when it must be sent.
    bool storeText(GfString& stored, const GfString& text, bool force);
    void stepChannel(uint16_t channel);

    SetupVideoOwner& m_owner;
    std::atomic<int> m_held { 0 };
    std::atomic<int> m_currentSlot { 0 };
    // The texts are written by held-button ticks as well as by page events.
    std::mutex m_textMutex;
    GfString m_firstText;
    GfString m_secondText;
    PHALVideoRGB* m_video;
    std::atomic<bool> m_commitPending { false };
};
