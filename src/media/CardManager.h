// The owner of the video expansion box's card slots, one per process.
//
// It keeps the installed cards, runs the master's and the decoders' key=value
// command texts ("input=rgb", "start=", "querystatus=version,12") on the card
// of slot 0 (the active card), checks every few seconds whether the box
// answers and announces the box once when it is found and once when it is
// lost, and passes a date set by the master on to the box.
//
// Threads: commands come from the command parser, the decoders, telnet and
// the firmware transfer; the presence check from the platform's monitor
// thread ("PHAL"); the date from the thread that dispatches ComEvent 3. The
// manager has no lock of its own: the card serialises its requests, and the
// slot table changes only at start-up.
#pragma once

#include "event/ComEventNotification.h"
#include "media/CardManagerHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class CardBase;
class KvCLIPrinter;

class CardManager : public ComEventNotification {
public:
    static constexpr int c_slotCount = 4;
    static constexpr int c_noInput = 8;
    static constexpr int c_activeSlots = 1;
    static constexpr int c_statusEvent = 770;

    // The process's manager, made (and registered for ComEvent 3) on first use.
    static CardManager* getInstance();
    // A manager of its own (tests); registered only when register is set.
    explicit CardManager(bool registerForDate = false);
    ~CardManager() override;
    CardManager(const CardManager&) = delete;
    CardManager& operator=(const CardManager&) = delete;

    // Not owned; null puts the neutral host back.
    void setHost(CardManagerHost* host) { m_host = host ? host : &m_neutralHost; }
    CardManagerHost* host() const { return m_host; }

    void start();
    void scan();
    // Installs the card in the slot it names; a card for another slot is
    // dropped (and deleted).
    void setCard(std::unique_ptr<CardBase> card);
    CardBase* getCard(int slot) const;
    // The card of slot 0 when it is one (type not 0); else null.
    CardBase* activeCard() const;

    bool sendCommand(int slot, const char* command, bool allowQuery);
    int selectInput(int slot, int input);
    void checkBreakoutBox();
    void onSetTimeAndDate() override;
    void printCardStatus(KvCLIPrinter& printer);

    int getSlotInput(int slot) const;
    void setSlotInput(int slot, int input);
    int getNumActiveSlots() const { return m_numActiveSlots; }
    bool boxFound() const { return m_boxFound.load(); }
    bool started() const { return m_started.load(); }
    // A new host name: the next check announces the box anew.
    void forgetBox() { m_boxFound = false; }
    bool periodicTimeUpdates() const { return m_periodicTimeUpdates.load(); }
    void setPeriodicTimeUpdates(bool on) { m_periodicTimeUpdates = on; }
    const GfString& getText() const { return m_text; }

private:
    void announce();
    // The slot type of the scan: 3 for inputs 0 to 6, else 4.
    int slotType(int slot) const;

    std::atomic<bool> m_boxFound { false };
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_periodicTimeUpdates { true };
    bool m_registered = false;
    std::array<std::unique_ptr<CardBase>, c_slotCount> m_cards;
    std::array<std::atomic<int>, c_slotCount> m_slotInput;
    int m_numActiveSlots = c_activeSlots;
    GfString m_text;
    CardManagerHost m_neutralHost;
    CardManagerHost* m_host = &m_neutralHost;
};
