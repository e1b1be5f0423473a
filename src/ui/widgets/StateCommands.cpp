// The panel commands that change one state, and the queries it answers.
#include "ui/widgets/State.h"

#include "base/Logger.h"
#include "base/UrlRedaction.h"
#include "base/nStringVariant.h"
#include "core/MediaManagerInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "event/StringCommandDispatcher.h"
#include "resources/PaletteData.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/StateFiles.h"

#include <cstdio>
#include <cstring>

namespace {

// These values are compared directly with command.id, so the numbers themselves matter and not
// just their order. The ids that answerQuery knows are handled there; the others reach the switch
// in executeCommand.
enum Id : uint32_t {
    SetBorderColor = 1,
    SetFillColor = 2,
    SetTextColor = 3,
    SetBorder = 4,
    SetIcon = 5,
    SetBitmap = 6,
    SetScaleBitmap = 7,
    SetText = 8,
    SetFont = 9,
    JustifyText = 10,
    JustifyBitmap = 11,
    JustifyIcon = 12,
    SetWordWrap = 13,
    SetUnicode = 14,
    SetSound = 15,
    SetVideoFill = 16,
    SetVideoInput = 17,
    SetEffect = 18,
    SetEffectColor = 19,
    SetBitmapToo = 20,
    SetOpacity = 21,
    AppendText = 22,
    AppendUnicode = 23,
    Copy = 24,
    SetMask = 25,
    SetDrawOrder = 26,
    QueryText = 27,
    QueryBitmap = 28,
    QueryIcon = 29,
    QueryJustify = 30,
    QueryBitmapJustify = 31,
    QueryIconJustify = 32,
    QueryFont = 33,
    QueryEffect = 34,
    QueryEffectColor = 35,
    QueryWordWrap = 36,
    QueryBorderColor = 37,
    QueryFillColor = 38,
    QueryTextColor = 39,
    QueryBorder = 40,
    QueryOpacity = 41,
    CopyText = 42,
    QuerySetupText = 43,
    SetStream = 286,
    DropSnapshot = 288
};

constexpr uint16_t c_textEvent = 1001;
constexpr uint16_t c_setupTextEvent = 1016;
// Counted in characters of the reply. The wide limit below counts groups of four hexadecimal
// digits, so 250 groups also come to 1000 characters.
constexpr std::size_t c_maxReplyText = 1000;
constexpr std::size_t c_maxReplyWide = 250;

GfWideString wideFromLatin1(const char* text)
{
    GfWideString out;
    // Going through unsigned char keeps the upper half of Latin-1 positive: byte 0xE9 becomes
    // character 0xE9, where a signed char would be widened to a negative value.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        out.push_back(static_cast<wchar_t>(*p));
    return out;
}

GfWideString wideFrom(const uint32_t* text)
{
    GfWideString out;
    // The size bound ends the text when the record is full and has no terminating zero.
    for (std::size_t i = 0; i < CommandData::c_textSize && text[i]; ++i)
        out.push_back(static_cast<wchar_t>(text[i]));
    return out;
}

// Packs a two-letter code with the first letter in the high byte, so "BM" gives 0x424D. The code
// must have at least two characters.
uint16_t twoLetters(const char* code)
{
    return static_cast<uint16_t>(code[0] << 8 | code[1]);
}

} // namespace

// Sends one custom event from the owner's port and address. State numbers are counted from 0 here
// and from 1 in events, hence the + 1. Without a text the event carries a null variant; with one,
// the variant lives on this stack frame until the send has returned.
void State::reply(uint16_t eventId, int32_t value, const GfString* text)
{
    nStringVariant variant(1);
    if (text)
        variant.assign(text->data(), text->size());
    StringCommandDispatcher::getInstance()->sendCustomEvent(m_owner->getAddressPort(), m_owner->getAddressCode(),
        eventId, 0, static_cast<int32_t>(m_stateNumber + 1), value, 0, text ? &variant : nullptr);
}

// Answers with the text from a given position on, as plain bytes or as hexadecimal groups, cut to
// the reply limits. The flag after the event id tells the two forms apart: 1 for hexadecimal, 0
// for bytes.
void State::executeTextQuery(const CommandData& command, uint16_t eventId, uint16_t port)
{
    // The position counts characters from 1, and 0 is taken as 1, so that start - 1 below cannot
    // wrap round.
    uint32_t start = command.record<CmdWordsRecord>().values[0];
    if (start == 0)
        start = 1;
    GfWideString text;
    {
        // The text is copied under the lock, so the formatting and the sending run on the copy
        // with the lock released.
        ModelLock lock(*m_owner);
        text = m_text;
    }
    bool wide = false;
    // A single character above 255 turns the whole reply into hexadecimal, since one reply cannot
    // mix the two forms.
    for (wchar_t c : text)
        wide = wide || static_cast<uint32_t>(c) > 255;
    GfString out;
    const std::size_t from = start - 1;
    if (!wide) {
        // A start past the end runs neither loop: the reply then has an empty text but still
        // reports the full length.
        for (std::size_t i = from; i < text.size() && out.size() < c_maxReplyText; ++i)
            out.push_back(static_cast<char>(text[i]));
    } else {
        // Characters beyond 16 bits go as a surrogate pair, so none is cut.
        std::size_t groups = 0;
        const auto group = [&](uint32_t unit) {
            // Four digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "%04X", unit & 0xFFFF);
            out += hex;
            ++groups;
        };
        for (std::size_t i = from; i < text.size(); ++i) {
            const uint32_t c = static_cast<uint32_t>(text[i]);
            const std::size_t need = c > 0xFFFF ? 2 : 1;
            // The room is checked for the whole character before any of it is written: with 249
            // groups out, a pair would make 251, so the text ends there instead of with half a
            // pair.
            if (groups + need > c_maxReplyWide)
                break;
            if (c > 0xFFFF) {
                // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give D83D and its
                // lower ten bits, 0x200, give DE00.
                group(0xD800 + ((c - 0x10000) >> 10));
                group(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                group(c);
            }
        }
    }
    nStringVariant variant(1);
    variant.assign(out.data(), out.size());
    // The length sent is that of the state's whole text, not of the part in this reply. Together
    // with start it lets the receiver see that more follows and ask again from a later position.
    // Both count characters, also when the reply is hexadecimal and a character takes two groups.
    StringCommandDispatcher::getInstance()->sendCustomEvent(port, m_owner->getAddressCode(), eventId, wide ? 1 : 0,
        static_cast<int32_t>(m_stateNumber + 1), static_cast<int32_t>(text.size()), static_cast<int32_t>(start),
        &variant);
}

// An empty name takes the sound away, any other name loads a project sound. A refused name or a
// failed load leaves the present sound in place, unlike loadSound, which then sets 0.
void State::executeSound(const char* name)
{
    SoundManagerInterface* sound = ModelPanelInterface::get()->services().soundManager.get();
    if (!sound)
        return;
    if (!name[0]) {
        const uint32_t current = getSound();
        if (current == 0)
            return;
        // Playback is stopped only when the sound playing is this state's own; another sound goes
        // on undisturbed.
        if (sound->getPlayingSoundId() == static_cast<int>(current))
            sound->stopSound();
        setSound(0);
        return;
    }
    const GfString path = StateFiles::soundPath(GfString(name));
    if (path.empty()) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "State::executeCommand refused sound name [%s]: outside the project", name);
        return;
    }
    // Only ids above 0 count as loaded, as 0 stands for no sound in a state.
    const int id = sound->loadSound(path);
    if (id > 0)
        setSound(static_cast<uint32_t>(id));
}

// An address the media manager accepts becomes the state's stream; any other text, an empty one
// included if it is not accepted, works as a request to stop. The lock is taken only around the
// address fields and is released before refreshImage is called on either path.
void State::executeStream(const char* text)
{
    MediaManagerInterface* media = ModelPanelInterface::get()->services().mediaManager.get();
    if (!media)
        return;
    const GfString address(text);
    GfString present;
    {
        // The address is copied so that the comparisons and the media calls below work on one
        // unchanging value.
        ModelLock lock(*m_owner);
        present = m_streamAddress;
    }
    // Sending the address the state already has drops its snapshot first, then goes through the
    // same steps as a new address.
    if (address == present)
        clearSnapshot();
    if (media->acceptsAddress(address)) {
        {
            ModelLock lock(*m_owner);
            m_streamAddress = address;
            // With a stream set there is no left one to remember; the previous address is filled
            // only by the stop branch below.
            m_previousStreamAddress.clear();
        }
        refreshImage(true);
        return;
    }
    Logger::Instance()->Log(LogCat::Command, LogLevel::Warn, "Invalid media URL supplied (or stop requested): %s",
        redactUrl(address).c_str());
    // Only a stream that was really set is left and remembered. With no accepted address present,
    // both address fields stay as they are and just the image is refreshed.
    if (media->acceptsAddress(present)) {
        leaveStream(media, present);
        ModelLock lock(*m_owner);
        m_previousStreamAddress = present;
        m_streamAddress.clear();
    }
    refreshImage(false);
}

// Copies chosen attributes from a state of another element, or of this one, in two steps: all
// values are read into locals, then the codes in the record pick which of them are applied through
// this state's setters.
void State::executeCopy(const CommandData& command)
{
    const CmdCopyRecord& copy = command.record<CmdCopyRecord>();
    // The cast gives null both for a missing element and for one that is not a Model, so one test
    // of source covers these and a state number that does not exist.
    auto* element = dynamic_cast<Model*>(AddressDispatcher::getInstance()->getElement(copy.port, copy.address, true));
    State* source = element ? element->getState(copy.state) : nullptr;
    if (!source) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "State::executeCommand copy refused: no state %u at port %u address %u", copy.state + 1u, copy.port,
            copy.address);
        return;
    }
    // The source's values are read under its own mutex and applied after it
    // is released: two model mutexes are never held together.
    GfString bitmap, border;
    GfWideString text;
    GfRgb borderColor, fill, textColor, effectColor;
    uint8_t effect, opacity;
    uint32_t font, icon, bitmapJustify, iconJustify, textJustify, videoInput, sound, videoFill;
    bool wrap;
    {
        ModelLock lock(*element);
        bitmap = source->getBitmapName();
        border = source->getBorder().getStyle();
        text = source->getText();
        borderColor = source->getBorderColor();
        // The fill taken is the shown one, and the text justification further down is the designed
        // one, whereas the query for it answers with getTextJustification.
        fill = source->getShownFillColor();
        textColor = source->getTextColor();
        effectColor = source->getEffectColor();
        effect = source->getTextEffect();
        opacity = source->getOpacity();
        font = source->getFont();
        icon = source->getIconNumber();
        bitmapJustify = justificationNumber(source->getBitmapJustification());
        iconJustify = justificationNumber(source->getIconJustification());
        textJustify = justificationNumber(source->getDesignedTextJustification());
        videoInput = source->getVideoInput();
        sound = source->getSound();
        videoFill = source->getGraphicFill();
        wrap = source->getWordWrap();
    }
    // The list ends at its first zero or at the end of the array, so a full list needs no
    // terminator. Codes are applied in the order given, and one that matches nothing below is
    // passed over.
    for (std::size_t i = 0; i < sizeof copy.codes / sizeof copy.codes[0] && copy.codes[i]; ++i) {
        const uint16_t code = copy.codes[i];
        if (code == twoLetters("BM"))
            setBitmap(bitmap, false);
        else if (code == twoLetters("BR"))
            setBorderStyle(border);
        else if (code == twoLetters("CB"))
            setBorderColor(borderColor);
        else if (code == twoLetters("CF"))
            setFillColor(fill);
        else if (code == twoLetters("CT"))
            setTextColor(textColor);
        else if (code == twoLetters("EC"))
            setEffectColor(effectColor);
        else if (code == twoLetters("EF"))
            setTextEffect(effect);
        else if (code == twoLetters("FT"))
            setFont(font);
        else if (code == twoLetters("IC"))
            setIcon(icon);
        else if (code == twoLetters("JB"))
            setBitmapJustification(bitmapJustify);
        else if (code == twoLetters("JI"))
            setIconJustification(iconJustify);
        else if (code == twoLetters("JT"))
            setTextJustification(textJustify);
        else if (code == twoLetters("LN"))
            setVideoInput(videoInput);
        else if (code == twoLetters("OP"))
            setOpacity(opacity);
        else if (code == twoLetters("SO"))
            setSound(sound);
        else if (code == twoLetters("TX"))
            setText(text);
        else if (code == twoLetters("VI"))
            setGraphicFill(videoFill);
        else if (code == twoLetters("WW"))
            setWordWrap(wrap);
    }
}

// Returns true when the command was a query and has been answered, which ends executeCommand;
// false hands the id on to the switch there. The command is not const because CopyText writes its
// answer into the command's own record.
bool State::answerQuery(CommandData& command)
{
    using S = State;
    // The queries answered with a number alone.
    struct NumberQuery {
        uint32_t id;
        uint16_t event;
        // A lambda without captures converts to a plain function pointer, which lets the table be
        // constexpr. A new number query needs just one more row.
        int32_t (*value)(const S&);
    };
    static constexpr NumberQuery c_numbers[] = {
        { QueryIcon, 1003, [](const S& s) { return static_cast<int32_t>(s.getIconNumber()); } },
        { QueryJustify, 1004,
            [](const S& s) { return static_cast<int32_t>(justificationNumber(s.getTextJustification())); } },
        { QueryBitmapJustify, 1005,
            [](const S& s) { return static_cast<int32_t>(justificationNumber(s.getBitmapJustification())); } },
        { QueryIconJustify, 1006,
            [](const S& s) { return static_cast<int32_t>(justificationNumber(s.getIconJustification())); } },
        { QueryFont, 1007, [](const S& s) { return static_cast<int32_t>(s.getFont()); } },
        { QueryEffect, 1008, [](const S& s) { return static_cast<int32_t>(s.getTextEffect()); } },
        { QueryWordWrap, 1010, [](const S& s) { return s.getWordWrap() ? 1 : 0; } },
        { QueryOpacity, 1015, [](const S& s) { return static_cast<int32_t>(s.getOpacity()); } },
    };
    // The queries answered with the name of a colour, read under the model's lock.
    struct ColourQuery {
        uint32_t id;
        uint16_t event;
        // Being written inside a member function, the lambdas may read the private colour fields
        // directly.
        GfRgb (*colour)(const S&);
    };
    static constexpr ColourQuery c_colours[] = {
        { QueryEffectColor, 1009, [](const S& s) { return s.m_effectColor; } },
        { QueryBorderColor, 1011, [](const S& s) { return s.m_borderColor; } },
        { QueryFillColor, 1012, [](const S& s) { return s.getShownFillColor(); } },
        { QueryTextColor, 1013, [](const S& s) { return s.m_textColor; } },
    };
    for (const NumberQuery& query : c_numbers)
        if (query.id == command.id) {
            reply(query.event, query.value(*this), nullptr);
            return true;
        }
    for (const ColourQuery& query : c_colours)
        if (query.id == command.id) {
            GfRgb colour;
            {
                // Only the colour is fetched under the lock; looking up its name and sending the
                // reply come after the release.
                ModelLock lock(*m_owner);
                colour = query.colour(*this);
            }
            GfString name = PaletteData::getColorString(colour);
            // The number sent with a text reply is the length of the text in bytes.
            reply(query.event, static_cast<int32_t>(name.size()), &name);
            return true;
        }
    GfString text;
    switch (command.id) {
    case QueryText:
        executeTextQuery(command, c_textEvent, m_owner->getAddressPort());
        break;
    case QuerySetupText:
        // This form of the text query is answered on port 1, whatever the element's own port is.
        executeTextQuery(command, c_setupTextEvent, 1);
        break;
    case QueryBitmap: {
        {
            ModelLock lock(*m_owner);
            text = getBitmapName();
        }
        reply(1002, static_cast<int32_t>(text.size()), &text);
        break;
    }
    case QueryBorder: {
        {
            ModelLock lock(*m_owner);
            text = m_border.getStyle();
        }
        // A state without a border style is answered with the word itself, so the length sent is 4
        // and not 0.
        if (text.empty())
            text = "None";
        reply(1014, static_cast<int32_t>(text.size()), &text);
        break;
    }
    case CopyText: {
        // The answer goes back through the caller's record and no event is sent.
        char* out = command.record<CmdTextRecord>().text;
        std::size_t n = 0;
        ModelLock lock(*m_owner);
        for (wchar_t c : m_text) {
            // One place is kept for the terminating zero, so at most c_textSize - 1 characters are
            // copied.
            if (n + 1 >= CommandData::c_textSize)
                break;
            // Characters above 255 have no single-byte form and are left out without a substitute,
            // so the copy can be shorter than the text.
            if (static_cast<uint32_t>(c) <= 255)
                out[n++] = static_cast<char>(c);
        }
        out[n] = 0;
        break;
    }
    default:
        return false;
    }
    return true;
}

// Queries are tried first, then the id selects a setter. The record is viewed up front in the
// forms that several commands share, before the id is known; a value means something only in the
// cases whose command carries that form. Rarer forms are read inside their own case.
void State::executeCommand(CommandData& command)
{
    const uint32_t d0 = command.record<CmdU32Record>().value;
    const CmdWordsRecord& words = command.record<CmdWordsRecord>();
    const uint16_t w0 = words.values[0];
    // Only the low byte counts for the effect and the opacity: 0x0180 gives 0x80.
    const uint8_t b0 = static_cast<uint8_t>(w0 & 0xFF);
    const char* t0 = command.record<CmdTextRecord>().text;
    const CmdJustifyRecord& justify = command.record<CmdJustifyRecord>();
    // Offsets may be negative: 0xFFF6 is read as -10.
    const int16_t s1 = static_cast<int16_t>(justify.x);
    const int16_t s2 = static_cast<int16_t>(justify.y);
    if (answerQuery(command))
        return;

    switch (command.id) {
    case SetBorderColor:
        setBorderColor(d0);
        break;
    case SetFillColor:
        setFillColor(d0);
        break;
    case SetTextColor:
        setTextColor(d0);
        break;
    case SetBorder:
        setBorderStyle(GfString(t0));
        break;
    case SetIcon:
        setIcon(w0);
        break;
    case SetBitmap:
    // Both ids set the bitmap in exactly the same way.
    case SetBitmapToo:
        setBitmap(GfString(t0), false);
        break;
    case SetScaleBitmap:
        setScaleBitmap(w0 != 0);
        break;
    case SetText:
        setText(wideFromLatin1(t0));
        break;
    case SetFont:
        setFont(w0);
        break;
    case JustifyText:
        setTextX(s1);
        setTextY(s2);
        setTextJustification(justify.justification);
        break;
    case JustifyBitmap:
        setBitmapX(s1);
        setBitmapY(s2);
        setBitmapJustification(justify.justification);
        break;
    case JustifyIcon:
        setIconX(s1);
        setIconY(s2);
        setIconJustification(justify.justification);
        break;
    case SetWordWrap:
        setWordWrap(w0 != 0);
        break;
    case SetUnicode:
        setText(wideFrom(command.record<CmdWideRecord>().text));
        break;
    case SetSound:
        executeSound(t0);
        break;
    case SetVideoFill:
        setGraphicFill(w0);
        // One command sets two attributes: the first word is the fill, the second decides whether
        // touches pass through.
        setTouchPassThrough(words.values[1] != 0);
        break;
    case SetVideoInput:
        setVideoInput(w0);
        break;
    case SetEffect:
        setTextEffect(b0);
        break;
    case SetEffectColor:
        setEffectColor(d0);
        break;
    case SetOpacity:
        setOpacity(b0);
        break;
    case AppendText:
        // Appending uses the same conversion as setting, so mixed appends of Latin-1 and wide text
        // join up in one wide text.
        appendText(wideFromLatin1(t0));
        break;
    case AppendUnicode:
        appendText(wideFrom(command.record<CmdWideRecord>().text));
        break;
    case Copy:
        executeCopy(command);
        break;
    case SetMask:
        setMask(GfString(t0));
        break;
    case SetDrawOrder: {
        const CmdListRecord& list = command.record<CmdListRecord>();
        // A draw order must name all five layers. A list of any other length is dropped whole, and
        // the present order stays.
        if (list.count == 5) {
            std::array<uint8_t, 5> order {};
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<uint8_t>(list.values[i]);
            setDrawOrder(order);
        }
        break;
    }
    case SetStream:
        executeStream(command.record<CmdMediaSourceRecord>().name);
        break;
    case DropSnapshot:
        clearSnapshot();
        break;
    // An unknown id changes nothing in the state and is only logged.
    default:
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Warn, "State::executeCommand unhandled command %d", static_cast<int>(command.id));
        break;
    }
}
