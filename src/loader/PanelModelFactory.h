// The panel object model as the page file reader sees it. The reader reads a
// page file and calls, for each page, popup or subpage in it:
//
//   beginPage(kind)          the model starts (every button's parent)
//   addButton(record)        once per finished button, in file order
//   addPage(record)          the page is complete: its own elements, states
//                            and placement; it enters the panel
// or
//   dropPage()               the file broke off: the page and the buttons
//                            added to it since beginPage are not entered
//
// A page refused for its type gets no call at all; a refused button gets no
// addButton. The panel's model layer implements this; tests record the calls.
#pragma once

#include "loader/PanelModelRecords.h"

class PanelModelFactory {
public:
    virtual ~PanelModelFactory() = default;

    virtual void beginPage(PanelPageKind kind) = 0;
    // Joins the page's second button list when record.vp is non-zero, else the
    // first. VirtualPc and Annotation buttons come from the remote-display
    // layer's factory; without one the model layer drops them.
    virtual void addButton(const PanelButtonRecord& button) = 0;
    virtual void addPage(const PanelPageRecord& page) = 0;
    virtual void dropPage() = 0;
};
