#include "setup/color/ColorPicker.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/StringCommandDispatcher.h"
#include "resources/PaletteData.h"
#include "setup/SetupHost.h"
#include "setup/color/HslColor.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <cstdio>

namespace {

constexpr GfRgb c_markBit = 0x1;
constexpr GfRgb c_opaqueRed = 0xFFFF0000u;

uint32_t alphaOf(GfRgb colour)
{
    return (colour & c_markBit) != 0 ? 0xFFu : colour >> 24;
}

uint32_t toLevel(double unit)
{
    return static_cast<uint32_t>(unit * 255.0) & 0xFF;
}

} // namespace

ColorPicker::ColorPicker(SetupHost& host)
    : m_host(host)
{
    m_host.registerRouter(this);
}

ColorPicker::~ColorPicker()
{
    m_host.unregisterRouter(this);
}

GfString ColorPicker::makeFillCommand(uint32_t address, GfRgb colour)
{
    char text[48];
    std::snprintf(text, sizeof text, "^BCF-%u,0,#%02x%02x%02x%02x", address, (colour >> 16) & 0xFF,
        (colour >> 8) & 0xFF, colour & 0xFF, alphaOf(colour));
    return text;
}

void ColorPicker::setColor(GfRgb colour)
{
    double h = 0;
    double s = 0;
    double l = 0;
    rgbToHsl(colour, h, s, l);
    m_hue = toLevel(h);
    m_saturation = toLevel(s);
    m_lightness = toLevel(l);
    m_alpha = alphaOf(colour);
    m_host.sendLevel(c_hueLevel, static_cast<uint8_t>(m_hue.load()));
    m_host.sendLevel(c_saturationLevel, static_cast<uint8_t>(m_saturation.load()));
    m_host.sendLevel(c_lightnessLevel, static_cast<uint8_t>(m_lightness.load()));
    m_host.sendLevel(c_alphaLevel, static_cast<uint8_t>(m_alpha.load()));
    repaint();
}

void ColorPicker::setDefaultColor()
{
    setColor(c_opaqueRed);
}

void ColorPicker::repaint()
{
    const double h = m_hue.load() / 255.0;
    const double s = m_saturation.load() / 255.0;
    const double l = m_lightness.load() / 255.0;
    const GfRgb pureHue = hslToRgb(h, s, 0.5) & ~c_markBit;
    m_host.command(makeFillCommand(c_huePreview, pureHue));
    const GfRgb chosen = hslToRgb(h, s, l) & ~c_markBit;
    m_host.command(makeFillCommand(c_colorPreview, chosen));
    m_color = (m_alpha.load() << 24) | (chosen & 0x00FFFFFFu);
    m_host.command(makeFillCommand(c_alphaPreview, m_color.load()));
}

void ColorPicker::levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*)
{
    if (port != c_port || level < 90 || level > 99 || value == nullptr)
        return;
    const uint32_t byte = value->toUInt() & 0xFF;
    switch (level) {
    case c_hueLevel:
        m_hue = byte;
        break;
    case c_saturationLevel:
        m_saturation = byte;
        break;
    case c_lightnessLevel:
        m_lightness = byte;
        break;
    case c_alphaLevel:
        m_alpha = byte;
        break;
    default:
        return;
    }
    repaint();
}

void ColorPicker::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    if (port != c_port || channel < 190 || channel > 194)
        return;
    m_host.setChannel(channel, state);
    if (state == 0)
        return;
    switch (channel) {
    case 191:
        takeColor(source);
        break;
    case 192:
        chooseColor();
        break;
    case 193:
        takeColor(source);
        chooseColor();
        break;
    default:
        break;
    }
}

void ColorPicker::takeColor(VORPNotification* source)
{
    GfRgb colour = 0;
    if (sourceColor(source, colour))
        setColor(colour);
}

void ColorPicker::chooseColor()
{
    const GfRgb colour = m_color.load();
    sendColor(PaletteData::getColorString(colour), colour);
}

bool ColorPicker::sourceColor(VORPNotification* source, GfRgb& colour)
{
    auto* button = dynamic_cast<Model*>(source);
    State* state = button ? button->getCurrentState() : nullptr;
    if (state == nullptr)
        return false;
    colour = state->getGraphicFill() != 0 ? state->getVideoKeyColor() : state->getFillColor();
    return true;
}

void ColorPicker::sendColor(const GfString& text, GfRgb colour)
{
    nStringVariant variant(1);
    variant = text.c_str();
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        c_eventPort, 0, c_colorEvent, 0, static_cast<int32_t>(text.size()), static_cast<int32_t>(colour), 0, &variant);
    m_host.sendFocusColor(c_focusCode, colour);
}
