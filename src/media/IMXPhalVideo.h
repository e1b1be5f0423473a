// The panel's video-input object: the video windows that button states show
// and the video expansion box behind them.
//
// Fill codes 1 to 4 are the hardware windows 0 to 3 with the key colours K1
// to K4; the media manager's streams (100) and the expansion box's digital
// video (101) show in window 0 behind K1. The box's operations go to the card
// manager and its card of slot 0, read afresh at each call; only the video
// rectangle takes a lock of its own.
#pragma once

#include "phal/PHALVideoRGB.h"

#include <mutex>

class CardManager;

class IMXPhalVideo : public PHALVideoRGB {
public:
    static constexpr int c_streamFill = 100;
    static constexpr int c_boxFill = 101;
    static constexpr const char* c_boxStreamUrl = "udp://169.254.11.12:5700";

    // The cards' manager (not owned).
    explicit IMXPhalVideo(CardManager* manager);

    bool videoOperation4() override { return true; }
    uint32_t getColorGraphic(int fill) override;
    uint8_t getGraphicFillSlot(int fill) override;
    int getNumSlots() override;
    GfString videoOperation9() override;
    GfString videoOperation12() override { return m_textA; }
    // The active card's message, or text B without a card.
    GfString videoOperation14(int a, int b) override;
    bool sendCardCommand(uint8_t slot, const char* command, bool allowQuery) override;
    void videoOperation21() override { m_flag = true; }
    void vrSetRect(uint8_t slot, int x, int y, int width, int height) override;
    int getSlotInput(int slot) override;
    int videoOperation140() override { return -1; }

private:
    CardManager* m_cardManager;
    GfString m_textA;
    GfString m_textB;
    bool m_flag = false;
    std::mutex m_lock;
};
