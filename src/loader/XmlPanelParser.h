// The reader of one page file: a page, a popup or a subpage with its visual
// states and its buttons, each button with its own states. It hands the page
// to the panel's model layer (PanelModelFactory) as plain records: every
// element by its token id, the geometry scaled by the project's factors and
// the page's placement on the screen.
//
// The loader makes one reader per directory of page files and runs it on
// every page file of the page list, changing the scale factors, the offsets
// and the centre-popups flag between files; the tag maps stay.
//
// Buttons and states, the bulk of every page file, name their elements by
// two-letter codes looked up in a 676-cell map (PanelCodeMap); the page's own
// elements go through an ordered map of the page tag table.
//
// A page file is outside data: it is read up to a bound of bytes (inflated,
// for a compressed file) and of what its pages keep, and a file past either
// is refused whole, as a broken one is. An element whose name no table knows
// is read over and not kept: no model has a use for it.
#pragma once

#include "base/GfString.h"
#include "loader/PanelCodeMap.h"
#include "loader/PanelModelRecords.h"
#include "xml/XmlParser.h"
#include "xml/XmlScale.h"

#include <functional>
#include <map>
#include <vector>

class PanelModelFactory;

class XmlPanelParser : public XmlParser {
public:
    static const XmlTag c_PageTagTable[];
    static const XmlTag c_PageTypeTable[];
    static const XmlTag c_ButtonTypeTable[];

    // Ids of the page tag table that the reader acts on itself.
    enum PageTag : int { PageEnd = 1, Left = 3, Top = 4, Width = 5, Height = 6, PageState = 16, Button = 17 };

    // A state's number counts from 1; a number outside 1 to this is refused,
    // so a file can neither ask for index -1 nor make a model grow its state
    // list without bound.
    static constexpr unsigned c_MaxStateNumber = 1024;
    // What one page file may hold: far more than a real page, and still what
    // a small panel can keep while it loads. Its size, inflated:
    static constexpr std::size_t c_MaxPageFileBytes = 16 * 1024 * 1024;
    // The elements, buttons and states its pages keep, each counting one:
    static constexpr std::size_t c_MaxPageElements = 65536;

    // The factory is not owned; without one the files are read and nothing is
    // handed on.
    XmlPanelParser(GfFixed xScale, GfFixed yScale, int xOffset, int yOffset, PanelModelFactory* factory);
    ~XmlPanelParser() override;

    // The loader's settings for the next file.
    GfFixed m_xScale;
    GfFixed m_yScale;
    int m_xOffset;
    int m_yOffset;
    int m_centerPopups = 0;
    // The platform's choice (PHAL::stopLoadOnLowMemory): when set, a low heap
    // ends the file after the end tag that found it.
    bool m_stopLoadOnLowMemory = false;

    int pageTagId(const char* name) const;

protected:
    void parseRoot(XmlToken* token) override;
    void parsePage(XmlToken* token);
    void parseButton(XmlToken* token);
    // owner: the state list of the page or button being read, null when that
    // model was refused.
    void parseState(XmlToken* token, std::vector<PanelStateRecord>* owner);
    // Whether the block heap has flagged low memory.
    virtual bool heapLow() const;

private:
    bool pageKind(const XmlToken* token, PanelPageKind& kind) const;
    void applyPageElement(int id, const char* text, const XmlAttributes* attributes);
    // Warns when a button's edge (lt or tp) comes after its size (wt or ht).
    void warnEdgeAfterSize(int edge, int size) const;
    void applyButtonElement(int id, const char* text, const XmlAttributes* attributes);
    void finishPage();
    bool lowMemoryStop();
    // Counts one more element, button or state of the file; false, with the
    // file refused, past the bound.
    bool keep();
    // Empties the list and keeps the element lists of its states, emptied,
    // for the states still to come.
    void recycleStates(std::vector<PanelStateRecord>& states);

    std::map<GfString, int, std::less<>> m_pageTags;
    PanelCodeMap m_buttonCodes;
    PanelCodeMap m_stateCodes;
    PanelModelFactory* m_factory;

    // The records being read; each is valid only while its flag is set.
    PanelPageRecord m_page;
    PanelButtonRecord m_button;
    PanelStateRecord m_state;
    // Element lists of states already handed on, with their room: a large
    // project would otherwise take a fresh list for every state and free it
    // again a button later.
    std::vector<std::vector<XmlElementRecord>> m_spareElements;
    bool m_havePage = false;
    bool m_haveButton = false;
    std::size_t m_kept = 0; // of the file being read
};
