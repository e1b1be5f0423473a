// The colour picker of the popups "__colorPicker" and "__colorPickerOpacity":
// bargraphs for hue, saturation, lightness and opacity on levels 91 to 94 of
// port 0, three preview buttons (91 the pure hue, 92 the colour, 93 the colour
// with its opacity) and the command buttons on channels 190 to 194 (191 takes
// the colour of the pressed button, 192 hands the chosen colour on, 193 does
// both).
//
// It is a Router of port 0: it hears the bargraphs through the level
// dispatcher, and also the four levels it sends itself, which it stores again
// and repaints once more. The chosen colour goes to the master as custom event
// 1101 on port 1 and to the focused view (the annotation pen).
//
// No lock: a level from the master arriving while setColor runs may be
// overwritten by setColor's own levels. Fill commands are queued for the
// command parser's thread.
#pragma once

#include "base/GfString.h"
#include "event/Router.h"
#include "graphics/GfRgb.h"

#include <atomic>
#include <cstdint>

class SetupHost;

class ColorPicker : public Router {
public:
    static constexpr uint16_t c_port = 0;
    static constexpr uint16_t c_hueLevel = 91;
    static constexpr uint16_t c_saturationLevel = 92;
    static constexpr uint16_t c_lightnessLevel = 93;
    static constexpr uint16_t c_alphaLevel = 94;
    static constexpr uint32_t c_huePreview = 91;
    static constexpr uint32_t c_colorPreview = 92;
    static constexpr uint32_t c_alphaPreview = 93;
    static constexpr uint16_t c_colorEvent = 1101;
    static constexpr uint16_t c_eventPort = 1;
    // The code the focused view is given the colour with.
    static constexpr int c_focusCode = 192;

    // Registers with the dispatchers of port 0; the creator sets the first
    // colour (setDefaultColor) right after.
    explicit ColorPicker(SetupHost& host);
    ~ColorPicker() override;
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    void setColor(GfRgb colour);
    // Opaque red.
    void setDefaultColor();
    void repaint();

    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    // "^BCF-address,0,#rrggbbaa": the fill of every state of the button; a
    // colour with bit 0 set counts as opaque.
    static GfString makeFillCommand(uint32_t address, GfRgb colour);

    GfRgb color() const { return m_color.load(); }
    uint32_t hue() const { return m_hue.load(); }
    uint32_t saturation() const { return m_saturation.load(); }
    uint32_t lightness() const { return m_lightness.load(); }
    uint32_t alpha() const { return m_alpha.load(); }

protected:
    // The fill colour of the source button's current state (its graphic
    // fill's when it has one); false without a button.
    virtual bool sourceColor(VORPNotification* source, GfRgb& colour);
    // Hands the chosen colour on: the master's custom event, then the focused
    // view.
    virtual void sendColor(const GfString& text, GfRgb colour);

private:
    void takeColor(VORPNotification* source);
    void chooseColor();

    SetupHost& m_host;
    std::atomic<uint32_t> m_hue { 0 };
    std::atomic<uint32_t> m_saturation { 0 };
    std::atomic<uint32_t> m_lightness { 0 };
    std::atomic<uint32_t> m_alpha { 255 };
    std::atomic<GfRgb> m_color { 0 };
};
