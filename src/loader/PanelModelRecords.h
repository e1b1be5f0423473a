// What the page file reader makes of a page, popup or subpage file: plain
// records, one per element kind, that the panel object model turns into its
// models (PanelModelFactory). Each record keeps every element of its model in
// file order, by its token id, so the model applies them with its own
// setParameter; the reader adds what it needs itself or has scaled: the
// geometry (already multiplied by the scale factors), the second-list number
// of a button, a state's index and where a page goes on the screen.
#pragma once

#include "xml/XmlElementRecord.h"
#include "xml/XmlScale.h"

#include <cstdint>
#include <vector>

enum class PanelPageKind : int { Page = 1, Popup = 2, Subpage = 3 };

// The `type` attribute of a button element.
enum class PanelButtonType : int {
    General = 1,
    MultiGeneral,
    Bargraph,
    Joystick,
    MultiBargraph,
    TextArea,
    VirtualPc, // made by the remote-display layer
    External, // never from a page file: external buttons have their own file
    DigitalVideo,
    Annotation, // made by the remote-display layer
    GridBox,
    ListBox,
    SubPageView,
};

// Left, top, width and height in screen pixels after scaling; a field the file
// did not give stays 0.
struct PanelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PanelRect&) const = default;
};

// A visual state of a page or button: its elements by state code.
struct PanelStateRecord {
    int index = 0; // the state's number − 1
    std::vector<XmlElementRecord> elements;
};

struct PanelButtonRecord {
    PanelButtonType type = PanelButtonType::General;
    // The scale factors in force for this button's elements.
    GfFixed xScale = c_FixedOne;
    GfFixed yScale = c_FixedOne;
    // lt, tp, wt, ht scaled.
    PanelRect geometry;
    // The vp element: non-zero puts the button in the page's second list.
    std::uint16_t vp = 0;
    // Every element by button code, geometry included (raw), in file order.
    std::vector<XmlElementRecord> elements;
    // By index; a number given twice keeps its place with the later state.
    std::vector<PanelStateRecord> states;
};

// Where a finished page goes: as it is, moved by the offset (a page moves its
// buttons, a popup itself with its show and hide positions), or, for a popup,
// into the centre of the screen.
enum class PanelPlacement : int { AsIs = 0, Offset = 1, Centre = 2 };

struct PanelPageRecord {
    PanelPageKind kind = PanelPageKind::Page;
    GfFixed xScale = c_FixedOne;
    GfFixed yScale = c_FixedOne;
    // left, top, width, height of the page tag table, scaled.
    PanelRect geometry;
    // Every element by page-tag id, in file order.
    std::vector<XmlElementRecord> elements;
    std::vector<PanelStateRecord> states;
    PanelPlacement placement = PanelPlacement::AsIs;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
};
