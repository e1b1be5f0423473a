// The attribute tokens of a state element in a page file.
#include "ui/widgets/State.h"

#include "base/Logger.h"
#include "core/SoundManagerInterface.h"
#include "resources/FontList.h"
#include "resources/PaletteData.h"
#include "ui/widgets/BorderStyleSource.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/StateFiles.h"
#include "xml/XmlParser.h"

#include <cctype>
#include <cstring>

namespace {

// Used for the offsets of bitmap, icon and text; at one to one the number is passed on without any
// fixed-point arithmetic.
int32_t scaled(const char* text, GfFixed scale)
{
    const int32_t value = XmlParser::toInt(text);
    return scale == c_FixedOne ? value : scaleByFixed(value, scale);
}

GfWideString wideFromLatin1(const char* text)
{
    GfWideString out;
    out.reserve(std::strlen(text));
    // Reading through unsigned char keeps bytes from 0x80 up positive, so 0xFC becomes character
    // 0xFC.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        out.push_back(static_cast<wchar_t>(*p));
    return out;
}

// The letter must be given in lower case, because only the text's side is lowered.
bool containsLetter(const char* text, char letter)
{
    for (const char* p = text; *p; ++p)
        if (std::tolower(static_cast<unsigned char>(*p)) == letter)
            return true;
    return false;
}

// Groups of four hexadecimal digits, one character each. A character that
// is no digit ends the text there (the groups before it are kept), and so do
// digits too few for a last group; either is logged.
GfWideString wideFromHexGroups(const char* text)
{
    GfWideString wide;
    const char* p = text;
    const char* end = text + std::strlen(text);
    unsigned value = 0;
    // scanHexWord moves p past the group it has read. "004100420" yields "AB" and stops at offset
    // 8 with one digit over, which the check below then logs.
    while (end - p >= 4 && XmlParser::scanHexWord(value, p))
        wide.push_back(static_cast<wchar_t>(value));
    if (p != end)
        Logger::Instance()->Log(LogCat::Button, LogLevel::Error,
            "State::setParameter unicode text [%s]: no four-digit hexadecimal group at offset %d; kept the %d "
            "characters before it",
            text, static_cast<int>(p - text), static_cast<int>(wide.size()));
    return wide;
}

// Up to five layer numbers, two hexadecimal digits each. A pair that is not
// two digits ends the list there: the entries after it keep their values.
void readDrawOrder(std::array<uint8_t, 5>& order, const char* text)
{
    const char* p = text;
    unsigned value = 0;
    // "0201" sets the first entry to 2 and the second to 1 and leaves the other three. The length
    // test makes sure that two characters are there to scan; a single one left at the end is
    // ignored without a log line.
    for (std::size_t i = 0; i < order.size() && std::strlen(p) >= 2; ++i) {
        if (!XmlParser::scanHexByte(value, p)) {
            Logger::Instance()->Log(LogCat::Button, LogLevel::Error,
                "State::setParameter draw order [%s]: no hexadecimal pair at offset %d; entries from %d on kept", text,
                static_cast<int>(p - text), static_cast<int>(i) + 1);
            return;
        }
        order[i] = static_cast<uint8_t>(value);
    }
}

} // namespace

// For attributes that are to be taken at their written size: with both factors at one, offsets,
// border and font go through setParameter unscaled.
bool State::setParameterNoScale(int token, const char* text, const XmlAttributes* attributes)
{
    return setParameter(token, text, attributes, c_FixedOne, c_FixedOne);
}

// The state's sound is set in every case: a missing sound manager, a refused name or a failed load
// gives 0, so no earlier sound survives the attribute.
void State::loadSound(const char* name)
{
    SoundManagerInterface* sound = ModelPanelInterface::get()->services().soundManager.get();
    const GfString path = StateFiles::soundPath(GfString(name));
    const int id = sound && !path.empty() ? sound->loadSound(path) : 0;
    setSound(static_cast<uint32_t>(id > 0 ? id : 0));
}

// Turns one attribute's text into a call of the matching setter. xScale applies to horizontal
// offsets and the font, yScale to vertical offsets and the border. The result is true for each
// token, including those that the switch does not know.
bool State::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    // A null text is handled as an empty one, so the cases below and their helpers can read it
    // without a test.
    if (!text)
        text = "";
    // Parsed for every token, though only the numeric cases use it; colours, names and signed
    // offsets read the text themselves.
    const uint32_t value = XmlParser::toUnsigned(text);
    PaletteData* palette = PaletteData::getInstance();
    switch (token) {
    case BorderStyle: {
        GfString name(text);
        // Scaling may choose another border style, and that name is the one that is both set and
        // put into the pre-cache.
        if (yScale != c_FixedOne)
            name = BorderStyleSource::get()->getScaledBorder(yScale, name);
        setBorderStyle(name);
        BorderStyleSource::get()->addPreCache(name);
        break;
    }
    case BorderColor:
        setBorderColor(palette->getColorByName(text));
        break;
    case FillColor:
        setFillColor(palette->getColorByName(text));
        break;
    case TextColor:
        setTextColor(palette->getColorByName(text));
        break;
    case VideoFill:
        setGraphicFill(value);
        break;
    case TouchPassThrough:
        setTouchPassThrough(value != 0);
        break;
    case VideoInput:
        setVideoInput(value);
        break;
    case Sound:
        loadSound(text);
        break;
    case BitmapX:
        setBitmapX(scaled(text, xScale));
        break;
    case BitmapY:
        setBitmapY(scaled(text, yScale));
        break;
    case BitmapJustify:
        setBitmapJustification(value);
        break;
    case Bitmap:
        setBitmap(GfString(text), false);
        break;
    case IconX:
        setIconX(scaled(text, xScale));
        break;
    case IconY:
        setIconY(scaled(text, yScale));
        break;
    case IconJustify:
        setIconJustification(value);
        break;
    case Icon:
        setIcon(value);
        break;
    case TextJustify:
        setTextJustification(value);
        break;
    case TextX:
        setTextX(scaled(text, xScale));
        break;
    case TextY:
        setTextY(scaled(text, yScale));
        break;
    case WordWrap:
        setWordWrap(value != 0);
        break;
    case Font:
        // At one to one the font number is used as it stands; otherwise the font list supplies the
        // number of a font for the horizontal factor.
        setFont(xScale != c_FixedOne ? FontList::getInstance()->getScaledFont(xScale, value, false) : value);
        break;
    case Text: {
        // Without attributes the text counts as Latin-1. A "unicode" attribute with a non-zero
        // number marks it as hexadecimal groups.
        const char* unicode = attributes ? XmlParser::getAttribute(attributes, "unicode") : "";
        if (XmlParser::toUnsigned(unicode) != 0) {
            // Hexadecimal text is added to what the state already holds, while plain text replaces
            // it.
            appendText(wideFromHexGroups(text));
        } else {
            setText(wideFromLatin1(text));
        }
        break;
    }
    case Opacity:
        setOpacity(static_cast<uint8_t>(XmlParser::toInt(text)));
        break;
    case TextEffect:
        setTextEffect(static_cast<uint8_t>(value));
        break;
    case EffectColor:
        setEffectColor(palette->getColorByName(text));
        break;
    case ScaleBitmap:
        setScaleBitmap(XmlParser::toInt(text) != 0);
        break;
    case DrawOrder: {
        // Starting from the present order lets a short or partly unreadable text change only the
        // entries it really gives.
        std::array<uint8_t, 5> order = getDrawOrder();
        readDrawOrder(order, text);
        setDrawOrder(order);
        break;
    }
    case Mask:
        setMask(GfString(text));
        break;
    case StreamAddress:
        setStreamAddress(GfString(text));
        break;
    case MarqueeMode:
        setMarqueeMode(value);
        break;
    case MarqueeRepeat:
        setMarqueeRepeat(value != 0);
        break;
    case ScaleImages: {
        // One attribute sets the flag for the bitmap and the mask alike; ScaleBitmap above touches
        // the bitmap alone.
        const bool scale = XmlParser::toInt(text) != 0;
        setScaleBitmap(scale);
        setScaleMask(scale);
        break;
    }
    case ScaleAxes:
        // Both axes are set each time: "X" turns horizontal scaling on and vertical off, "xy"
        // turns both on, and an empty text turns both off.
        setScaleX(containsLetter(text, 'x'));
        setScaleY(containsLetter(text, 'y'));
        break;
    default:
        break;
    }
    return true;
}
