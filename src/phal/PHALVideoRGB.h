// The platform's video inputs and video windows: the key colours and slots of
// the hardware video windows that buttons show, the video expansion box's
// inputs, stream address and card commands, and diagnostic chip access. The
// platform hands out its one instance (PHAL::getPhalVideo). Every operation has
// a default, so a platform without the hardware needs no code; the video
// subsystem's implementation overrides those it serves.
//
// The operations keep their order. Those without a name of their own are
// called videoOperationN after their position N (1 is the first after the
// destructor); their meaning is the video subsystem's.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class PHALVideoRGB {
public:
    PHALVideoRGB() = default;
    virtual ~PHALVideoRGB() = default;
    PHALVideoRGB(const PHALVideoRGB&) = delete;
    PHALVideoRGB& operator=(const PHALVideoRGB&) = delete;

    virtual void setScreenSize(int /*width*/, int /*height*/) { }
    virtual void videoOperation2() { }
    virtual void videoOperation3() { }
    virtual bool videoOperation4() { return false; }
    // Fill codes 1 to 4: the key colours K1 to K4 (0x000001, 0x000101, 0x010001,
    // 0x010101; alpha 0); 0 for other codes.
    virtual uint32_t getColorGraphic(int fill);
    // Fill codes 1 to 4: video slots 0 to 3; 255 (no video) for other codes.
    virtual uint8_t getGraphicFillSlot(int fill);
    virtual int getNumSlots() { return 0; }
    virtual int videoOperation8() { return 0; }
    virtual GfString videoOperation9() { return {}; }
    virtual GfString videoOperation10() { return {}; }
    virtual GfString videoOperation11() { return {}; }
    virtual GfString videoOperation12() { return {}; }
    virtual GfString videoOperation13() { return {}; }
    virtual GfString videoOperation14(int /*a*/, int /*b*/) { return {}; }
    virtual const char* videoOperation15() { return ""; }
    virtual int videoOperation16() { return 1; }
    virtual bool sendCardCommand(uint8_t /*slot*/, const char* /*command*/, bool /*allowQuery*/) { return false; }
    virtual void videoOperation18() { }
    virtual void videoOperation19() { }
    virtual void videoOperation20() { }
    virtual void videoOperation21() { }
    virtual void videoOperation22() { }
    virtual void vrSetRect(uint8_t /*slot*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) { }
    virtual void videoOperation24() { }
    virtual void videoOperation25() { }
    // Chooses the input shown in a video window before it is placed.
    virtual void selectVideoInput(uint8_t /*window*/, int /*input*/) { }
    virtual void videoOperation27() { }
    virtual void videoOperation28() { }
    virtual int videoOperation29() { return 0; }
    virtual void videoOperation30() { }
    virtual void videoOperation31() { }
    virtual void videoOperation32() { }
    virtual void videoOperation33() { }
    virtual void videoOperation34() { }
    virtual void videoOperation35() { }
    virtual void videoOperation36() { }
    virtual void videoOperation37() { }
    virtual void videoOperation38() { }
    virtual void videoOperation39() { }
    virtual void videoOperation40() { }
    virtual void videoOperation41() { }
    virtual void videoOperation42() { }
    virtual void videoOperation43() { }
    virtual void videoOperation44() { }
    virtual void videoOperation45() { }
    virtual void videoOperation46() { }
    virtual void videoOperation47() { }
    virtual int videoOperation48() { return 0; }
    virtual int videoOperation49() { return 0; }
    virtual int videoOperation50() { return 0; }
    virtual int videoOperation51() { return 0; }
    virtual int videoOperation52() { return 0; }
    virtual int getSlotInput(int /*slot*/) { return 0; }
    virtual int videoOperation54() { return 0; }
    virtual int videoOperation55() { return 0; }
    virtual int videoOperation56() { return 0; }
    virtual int videoOperation57() { return 0; }
    virtual int videoOperation58() { return 0; }
    virtual int videoOperation59() { return 0; }
    virtual int videoOperation60() { return 0; }
    virtual int videoOperation61() { return 0; }
    virtual int videoOperation62() { return 0; }
    virtual void videoOperation63() { }
    virtual void videoOperation64() { }
    virtual void videoOperation65() { }
    virtual void videoOperation66() { }
    virtual void videoOperation67() { }
    virtual void videoOperation68() { }
    virtual void videoOperation69() { }
    virtual void videoOperation70() { }
    virtual void videoOperation71() { }
    virtual void videoOperation72() { }
    virtual void videoOperation73() { }
    virtual void videoOperation74() { }
    virtual void videoOperation75() { }
    virtual void videoOperation76() { }
    virtual void videoOperation77(int /*a*/, int /*b*/, int /*c*/) { }
    virtual void videoOperation78() { }
    virtual void videoOperation79() { }
    virtual void videoOperation80() { }
    virtual void videoOperation81() { }
    virtual void videoOperation82() { }
    virtual void videoOperation83() { }
    virtual void videoOperation84() { }
    virtual void videoOperation85() { }
    virtual void videoOperation86() { }
    virtual void videoOperation87() { }
    virtual void videoOperation88() { }
    virtual void videoOperation89() { }
    virtual void videoOperation90() { }
    virtual void videoOperation91(int /*a*/, int /*b*/, int /*c*/) { }
    virtual void videoOperation92() { }
    virtual void videoOperation93() { }
    virtual void videoOperation94() { }
    virtual void videoOperation95() { }
    virtual void videoOperation96() { }
    virtual void videoOperation97() { }
    virtual void videoOperation98() { }
    virtual void videoOperation99() { }
    virtual void videoOperation100() { }
    virtual void videoOperation101() { }
    virtual void videoOperation102() { }
    virtual void videoOperation103() { }
    virtual void videoOperation104() { }
    virtual void videoOperation105(int /*a*/, int /*b*/) { }
    virtual void videoOperation106() { }
    virtual int videoOperation107() { return 0; }
    virtual int videoOperation108() { return 0; }
    virtual int videoOperation109() { return 0; }
    virtual int videoOperation110() { return 0; }
    virtual int videoOperation111() { return 0; }
    virtual int videoOperation112() { return 0; }
    virtual int videoOperation113() { return 0; }
    virtual int videoOperation114() { return 0; }
    virtual int videoOperation115() { return 0; }
    virtual int videoOperation116() { return 0; }
    virtual int videoOperation117() { return 0; }
    virtual int videoOperation118() { return 0; }
    virtual int videoOperation119() { return 0; }
    virtual int videoOperation120() { return 0; }
    virtual int videoOperation121() { return 0; }
    virtual int videoOperation122() { return 0; }
    virtual int videoOperation123() { return 0; }
    virtual int videoOperation124() { return 0; }
    virtual int videoOperation125() { return 0; }
    virtual int videoOperation126() { return 0; }
    virtual int videoOperation127() { return 0; }
    virtual int videoOperation128() { return 0; }
    virtual int videoOperation129() { return 0; }
    virtual int videoOperation130() { return 0; }
    virtual int videoOperation131() { return 0; }
    virtual int videoOperation132() { return 0; }
    virtual int videoOperation133() { return 0; }
    virtual int videoOperation134() { return 0; }
    virtual int videoOperation135() { return 0; }
    virtual int videoOperation136() { return 0; }
    virtual int videoOperation137() { return 0; }
    // touch: {pressed, x low, x high, y low, y high}, positions 0..32767.
    virtual int sendVideoTouch(uint8_t /*slot*/, const uint8_t* /*touch*/) { return 0; }
    virtual int videoOperation139() { return 0; }
    virtual int videoOperation140() { return 0; }
    // The chip operations answer the (emptied) chip text.
    virtual const char* chipDump(uint8_t a, uint8_t b, int value);
    virtual const char* chipWrite(uint8_t a, uint8_t b, int value, uint8_t byte);
    // The console's card maintenance: (re-)initialise the cards for a screen
    // size, reset every card, reset the frame buffer and FPGA.
    virtual void initCards(int /*width*/, int /*height*/) { }
    virtual void resetCards() { }
    virtual void resetFpga() { }
    virtual void videoOperation143() { }
    virtual int videoOperation144() { return 0; }
    virtual GfString* getStreamUrl() { return &m_streamUrl; }

    // The video expansion's card slots (up to four) and the adjustments the
    // setup pages show of them. Without video inputs there are no slots and
    // every answer is empty.
    virtual int getSlotCount() { return 0; }
    // 0: no card; 1, 2 or 3: the kind of card.
    virtual int getSlotType(uint8_t /*slot*/) { return 0; }
    // An index into PHAL::getVideoInputName.
    virtual int getInputType(uint8_t /*slot*/) { return 0; }
    virtual void activateSlot(uint8_t /*slot*/) { }
    // Makes the slot's adjustments lasting on its card.
    virtual void commitSlot(uint8_t /*slot*/) { }
    virtual GfString getSlotName(uint8_t /*slot*/) { return {}; }
    virtual GfString getSlotSubName(uint8_t /*slot*/) { return {}; }
    virtual GfString getSlotTitle(uint8_t /*slot*/) { return {}; }
    virtual GfString getSlotDetails(uint8_t /*slot*/) { return {}; }

    // Adjustments 0 to 3 are the RGB set, 4 to 17 the video set (video n is
    // c_firstVideoAdjustment + n - 1).
    static constexpr int c_rgbAdjustments = 4;
    static constexpr int c_videoAdjustments = 14;
    static constexpr int c_firstVideoAdjustment = c_rgbAdjustments;
    virtual int getAdjustment(uint8_t /*slot*/, int /*adjustment*/) { return 0; }
    virtual int getAdjustmentMax(uint8_t /*slot*/, int /*adjustment*/) { return 0; }
    virtual void stepAdjustmentUp(uint8_t /*slot*/, int /*adjustment*/) { }
    virtual void stepAdjustmentDown(uint8_t /*slot*/, int /*adjustment*/) { }
    virtual void setAdjustment(uint8_t /*slot*/, int /*adjustment*/, uint8_t /*value*/) { }

    // Options and actions are named by the setup channel that drives them:
    // options 113, 114, 115, 592 and the state 139; actions 109 to 112, 116,
    // 139 and 187.
    virtual void toggleOption(uint8_t /*slot*/, int /*option*/) { }
    virtual void setOption(uint8_t /*slot*/, int /*option*/, bool /*on*/) { }
    virtual bool getOption(uint8_t /*slot*/, int /*option*/) { return false; }
    virtual void runAction(uint8_t /*slot*/, int /*action*/) { }
    // The raw value the setup pages show on level 56.
    virtual int getRawLevel(uint8_t /*slot*/) { return 0; }

    virtual int getSourceIndex(uint8_t /*slot*/) { return 0; }
    virtual int getSourceCount(uint8_t /*slot*/) { return 0; }
    virtual GfString getSourceName(uint8_t /*slot*/, int /*index*/) { return {}; }
    // The text of the mode that the value of video adjustment 14 selects.
    virtual GfString getModeName(uint8_t /*slot*/, int /*value*/) { return {}; }
    virtual bool isModeEnabled(uint8_t /*slot*/) { return false; }

protected:
    GfString m_chipText;
    GfString m_streamUrl;
};
