/*
 * Reads one page file tag by tag and turns it into page, button and state records for the model
 * factory. parsePage runs the outer loop and hands nested elements to parseButton and parseState,
 * which read on with the same token up to their own end tag. A refused page, button or state is
 * still read to its end, only without being kept, so the loops stay in step with the file. The
 * factory gets beginPage, then a call for each finished button, then addPage, or dropPage if the
 * file breaks off.
 */
#include "loader/XmlPanelParser.h"

#include "base/CHeap.h"
#include "base/Logger.h"
#include "loader/PanelModelFactory.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The page types, and the value that makes a second attribute of a subpage
// element a real subpage rather than a popup.
enum : int { PageType = 1, SubpageType = 2 };
constexpr char c_SubpageValue[] = "subpage";
// The second attribute's value begins after a blank, a nine-character name,
// "=" and the opening quote.
constexpr std::size_t c_SecondValueAt = 12;
// Room for the elements of a usual state: the record is moved on at the end
// of each state, so without it every state grows its list from nothing.
constexpr std::size_t c_StateElementsHint = 16;

// A number given twice keeps its place in the list with the later state.
void storeState(std::vector<PanelStateRecord>& states, PanelStateRecord&& state)
{
    // The later state replaces the whole record; the two are not merged. With indexes 0, 1, 2
    // held, a second index 1 takes the middle place and the order stays.
    for (PanelStateRecord& held : states) {
        if (held.index == state.index) {
            held = std::move(state);
            return;
        }
    }
    states.push_back(std::move(state));
}

} // namespace

// The ids go into the element records. 0 stands for an unknown name, so only the closing row may
// have it. Three names share 16, and each of them opens a state.
const XmlTag XmlPanelParser::c_PageTagTable[] = {
    { "page", 1 },
    { "name", 2 },
    { "left", 3 },
    { "top", 4 },
    { "width", 5 },
    { "height", 6 },
    { "themeStyle", 7 },
    { "group", 8 },
    { "timeout", 9 },
    { "modal", 10 },
    { "address", 11 },
    { "channel", 12 },
    { "addressPort", 13 },
    { "channelPort", 14 },
    { "effect", 15 },
    { "sr", 16 },
    { "state", 16 },
    { "stateRegular", 16 },
    { "button", 17 },
    { "showEffect", 18 },
    { "showTime", 19 },
    { "showLocX", 20 },
    { "showLocY", 21 },
    { "hideEffect", 22 },
    { "hideTime", 23 },
    { "hideLocX", 24 },
    { "hideLocY", 25 },
    { "resetPos", 26 },
    { "pageID", 27 },
    { "", 0 },
};

const XmlTag XmlPanelParser::c_PageTypeTable[] = { { "page", PageType }, { "subpage", SubpageType }, { "", 0 } };

// parseButton casts these ids straight to PanelButtonType, so each number has to be that enum's
// value.
const XmlTag XmlPanelParser::c_ButtonTypeTable[] = {
    { "general", 1 },
    { "multiGeneral", 2 },
    { "bargraph", 3 },
    { "joystick", 4 },
    { "multiBargraph", 5 },
    { "textArea", 6 },
    { "virtualPC", 7 },
    { "extrenal", 8 },
    { "digitalVideo", 9 },
    { "annotation", 10 },
    { "gridBox", 11 },
    { "listBox", 12 },
    { "subPageView", 13 },
    { "", 0 },
};

XmlPanelParser::XmlPanelParser(GfFixed xScale, GfFixed yScale, int xOffset, int yOffset, PanelModelFactory* factory)
    : m_xScale(xScale)
    , m_yScale(yScale)
    , m_xOffset(xOffset)
    , m_yOffset(yOffset)
    , m_buttonCodes(PanelCodeMap::c_ButtonCodeTable)
    , m_stateCodes(PanelCodeMap::c_StateCodeTable)
    , m_factory(factory)
{
    for (const XmlTag* row = c_PageTagTable; row->name[0]; ++row)
        m_pageTags.emplace(row->name, row->id); // an alias already present keeps its first id
    setByteLimit(c_MaxPageFileBytes);
}

XmlPanelParser::~XmlPanelParser() = default;

int XmlPanelParser::pageTagId(const char* name) const
{
    // The map's std::less<> lets find take the string_view as it is. The name must not be null.
    auto found = m_pageTags.find(std::string_view(name));
    return found == m_pageTags.end() ? 0 : found->second;
}

void XmlPanelParser::parseRoot(XmlToken* token)
{
    // One reader serves many files; without this reset the elements of earlier files would count
    // against this one.
    m_kept = 0;
    readRoot(token, "XmlPanelParser", [this](XmlToken* top, int rootId) {
        if (rootId != XmlRootId::Page)
            return false;
        parsePage(top);
        return true;
    });
}

// The type attribute says page or subpage; a subpage element is a popup
// unless its second attribute names a real subpage.
bool XmlPanelParser::pageKind(const XmlToken* token, PanelPageKind& kind) const
{
    int type = lookupTag(c_PageTypeTable, getAttribute(&token->attributes, "type"));
    if (type == PageType) {
        kind = PanelPageKind::Page;
        return true;
    }
    if (type != SubpageType)
        return false;
    // Counting from 0, the blank is at 0, the name at 1 to 9, "=" at 10 and the quote at 11, so
    // the value starts at 12. A rest shorter than that makes the element a popup.
    const char* rest = token->attributes.rest;
    // The length is checked first: past its end the block holds whatever an
    // earlier tag left there.
    bool subpage = std::strlen(rest) >= c_SecondValueAt
        && std::strncmp(rest + c_SecondValueAt, c_SubpageValue, sizeof c_SubpageValue - 1) == 0;
    kind = subpage ? PanelPageKind::Subpage : PanelPageKind::Popup;
    return true;
}

void XmlPanelParser::parsePage(XmlToken* token)
{
    // m_havePage stays false when the type is refused or there is no factory. The loop below then
    // reads the page without keeping anything, and no factory call is made for it.
    PanelPageKind kind = PanelPageKind::Page;
    if (!pageKind(token, kind)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlPanelParser::parsePage Attribute Error");
    } else if (m_factory) {
        m_page = PanelPageRecord();
        m_page.kind = kind;
        m_page.xScale = m_xScale;
        m_page.yScale = m_yScale;
        m_havePage = true;
        m_factory->beginPage(kind);
    }

    while (!error()) {
        getTag(token);
        if (error())
            break;
        int id = pageTagId(token->name);
        // An element is applied at its end tag, when the token carries its text. Start tags matter
        // only for states and buttons, whose readers also use up the matching end tag.
        if (token->kind == XmlToken::Start) {
            if (id == PageState)
                parseState(token, m_havePage ? &m_page.states : nullptr);
            else if (id == Button)
                parseButton(token);
            continue;
        }
        if (id == PageEnd) {
            finishPage();
            return;
        }
        if (m_havePage && id != 0) {
            decryptPayload(token);
            applyPageElement(id, token->payload, &token->attributes);
        }
    }
    // The file broke off inside the page: nothing of it enters the panel.
    if (m_havePage)
        m_factory->dropPage();
    m_havePage = false;
}

void XmlPanelParser::applyPageElement(int id, const char* text, const XmlAttributes* attributes)
{
    switch (id) {
    case Left:
        // The geometry is stored scaled: with an xScale of one and a half, a left of 100 becomes
        // 150.
        m_page.geometry.left = scaleByFixed(toInt(text), m_page.xScale);
        break;
    case Top:
        m_page.geometry.top = scaleByFixed(toInt(text), m_page.yScale);
        break;
    case Width:
        m_page.geometry.width = scaleByFixed(toInt(text), m_page.xScale);
        break;
    case Height:
        m_page.geometry.height = scaleByFixed(toInt(text), m_page.yScale);
        break;
    default:
        break;
    }
    // The four geometry elements are appended too, with their text as read, so the list has
    // unscaled values beside the scaled ones in m_page.geometry.
    if (keep())
        XmlElementRecord::appendTo(m_page.elements, id, text, attributes);
}

bool XmlPanelParser::keep()
{
    // The count goes up before the test: element 65536 is still kept, and 65537 refuses the file.
    if (++m_kept <= c_MaxPageElements)
        return true;
    char why[80];
    std::snprintf(why, sizeof why, "its pages hold more than %zu elements", c_MaxPageElements);
    refuse(why);
    return false;
}

void XmlPanelParser::finishPage()
{
    if (m_havePage) {
        // One axis is enough: offsets of 0 and 20 still count as an offset. For a popup the offset
        // wins over centring, and a subpage keeps the record's default placement in every case.
        bool offset = m_xOffset != 0 || m_yOffset != 0;
        if (m_page.kind == PanelPageKind::Page && offset) {
            m_page.placement = PanelPlacement::Offset;
        } else if (m_page.kind == PanelPageKind::Popup) {
            if (offset)
                m_page.placement = PanelPlacement::Offset;
            else if (m_centerPopups)
                m_page.placement = PanelPlacement::Centre;
        }
        if (m_page.placement == PanelPlacement::Offset) {
            m_page.xOffset = m_xOffset;
            m_page.yOffset = m_yOffset;
        }
        // No null test is needed, as m_havePage is set only when there is a factory.
        m_factory->addPage(m_page);
    }
    m_havePage = false;
}

void XmlPanelParser::parseButton(XmlToken* token)
{
    // The type has to be read and logged before the first getTag below, which reuses the token.
    const char* type = getAttribute(&token->attributes, "type");
    int typeId = lookupTag(c_ButtonTypeTable, type);
    m_haveButton = false;
    if (typeId == 0 || typeId == static_cast<int>(PanelButtonType::External)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlPanelParser::parseButton Attribute Error %s", type);
    } else if (keep()) {
        // m_button is used again for every button so that its lists keep their room. Its fields
        // are therefore reset one by one, and a field added to the record needs a reset here, or
        // the last button's value carries over.
        m_button.type = static_cast<PanelButtonType>(typeId);
        m_button.xScale = m_xScale;
        m_button.yScale = m_yScale;
        m_button.geometry = PanelRect();
        m_button.vp = 0;
        m_button.elements.clear();
        recycleStates(m_button.states);
        m_haveButton = true;
    }

    while (!error()) {
        getTag(token);
        if (error())
            break;
        int code = m_buttonCodes.lookup(token->name);
        if (token->kind == XmlToken::Start) {
            if (code == PanelButtonCode::Sr)
                parseState(token, m_haveButton ? &m_button.states : nullptr);
            continue;
        }
        bool ended = code == PanelButtonCode::Bu;
        if (!ended) {
            if (m_haveButton && code != 0) {
                decryptPayload(token);
                applyButtonElement(code, token->payload, &token->attributes);
            }
        } else {
            // The button is handed on only at its end tag, so one cut off midway never reaches the
            // factory. It also needs an accepted page around it.
            if (m_haveButton && m_havePage)
                m_factory->addButton(m_button);
            m_haveButton = false;
        }
        // Tested after the end tag has been dealt with, so a button that ends here has already
        // been handed on. The error then ends parsePage's loop as well, which drops the page.
        if (lowMemoryStop())
            setError();
        if (ended)
            break;
    }
    m_haveButton = false;
}

void XmlPanelParser::warnEdgeAfterSize(int edge, int size) const
{
    // The model measures a width or a height from the edge it has when the
    // size comes: an edge given after its size keeps the far edge where it
    // was, and the button comes out smaller by that much.
    bool sized = false;
    const char* name = "";
    const int nameCode = lookupTag(PanelCodeMap::c_ButtonCodeTable, "na");
    // The name is known only if its element came before the edge; otherwise the warning shows an
    // empty one.
    for (const XmlElementRecord& e : m_button.elements) {
        sized = sized || e.id == size;
        if (e.id == nameCode)
            name = e.text.c_str();
    }
    if (sized)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn,
            "XmlPanelParser::parseButton button \"%s\": %s after %s, the button loses that much of its %s; give lt "
            "and tp before wt and ht",
            name, edge == PanelButtonCode::Lt ? "lt" : "tp", size == PanelButtonCode::Wt ? "wt" : "ht",
            size == PanelButtonCode::Wt ? "width" : "height");
}

void XmlPanelParser::applyButtonElement(int id, const char* text, const XmlAttributes* attributes)
{
    switch (id) {
    case PanelButtonCode::Lt:
        // Must run before this element is appended below, so that the list holds just what came
        // earlier: lt then wt is quiet, wt then lt warns.
        warnEdgeAfterSize(id, PanelButtonCode::Wt);
        m_button.geometry.left = scaleByFixed(toInt(text), m_button.xScale);
        break;
    case PanelButtonCode::Tp:
        warnEdgeAfterSize(id, PanelButtonCode::Ht);
        m_button.geometry.top = scaleByFixed(toInt(text), m_button.yScale);
        break;
    case PanelButtonCode::Wt:
        m_button.geometry.width = scaleByFixed(toInt(text), m_button.xScale);
        break;
    case PanelButtonCode::Ht:
        m_button.geometry.height = scaleByFixed(toInt(text), m_button.yScale);
        break;
    case PanelButtonCode::Vp:
        // Only the low 16 bits stay: 65537 gives 1. The element list below still gets the full
        // text.
        m_button.vp = static_cast<std::uint16_t>(toUnsigned(text));
        break;
    default:
        break;
    }
    if (keep())
        XmlElementRecord::appendTo(m_button.elements, id, text, attributes);
}

bool XmlPanelParser::lowMemoryStop()
{
    // The flag is tested first, so the heap is not asked where the platform does not want the
    // stop.
    if (!m_stopLoadOnLowMemory || !heapLow())
        return false;
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlPanelParser::parseButton Low Memory, load stopped");
    return true;
}

bool XmlPanelParser::heapLow() const
{
    return CHeap::Instance()->IsLowMemory();
}

void XmlPanelParser::recycleStates(std::vector<PanelStateRecord>& states)
{
    // Clearing a list keeps its room, and the move carries that room to the spares. The records
    // left behind own no lists by the time states.clear() destroys them.
    for (PanelStateRecord& state : states) {
        state.elements.clear();
        m_spareElements.push_back(std::move(state.elements));
    }
    states.clear();
}

void XmlPanelParser::parseState(XmlToken* token, std::vector<PanelStateRecord>* owner)
{
    // Read before the loop, since getTag overwrites the token and its attributes.
    std::uint32_t number = toUnsigned(getAttribute(&token->attributes, "number"));
    bool have = owner != nullptr;
    if (have && (number == 0 || number > c_MaxStateNumber)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlPanelParser::parseState Number Error %u", number);
        have = false;
    }
    // keep() comes last, so a state that is refused or has no owner does not count towards the
    // bound.
    have = have && keep();
    if (have) {
        // The file counts from 1 and the model from 0: numbers 1 to 1024 become indexes 0 to 1023.
        m_state.index = static_cast<int>(number) - 1;
        m_state.elements.clear();
        // A state that was stored has had its list moved away, so the next one takes a spare.
        // After a state that was cut off, the list still has its room and is used again.
        if (m_state.elements.capacity() == 0 && !m_spareElements.empty()) {
            m_state.elements = std::move(m_spareElements.back());
            m_spareElements.pop_back();
        }
        m_state.elements.reserve(c_StateElementsHint);
    }

    while (!error()) {
        getTag(token);
        // On an error, continue leads back to the loop condition, which ends the loop. Start tags
        // are passed over, as no element of a state is read as nested.
        if (error() || token->kind != XmlToken::End)
            continue;
        int code = m_stateCodes.lookup(token->name);
        if (code == PanelStateCode::Sr) {
            // Stored only at the end tag: a state that breaks off is not added to its owner.
            if (have)
                storeState(*owner, std::move(m_state));
            return;
        }
        if (!have || code == 0)
            continue;
        decryptPayload(token);
        if (keep())
            XmlElementRecord::appendTo(m_state.elements, code, token->payload, &token->attributes);
    }
}
