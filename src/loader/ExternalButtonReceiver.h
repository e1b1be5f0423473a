// The panel's external-button manager as the external-button file's reader
// sees it. Each hard button of the file arrives whole, with the page name in
// force when it ended; the manager creates the ExtButton model with its two
// states (0 and 1), applies the elements in file order with scale 1.0 and
// hands each flyout element (code ft, never decrypted) to addFlyout before it
// adds the button under the page name.
#pragma once

#include "base/GfString.h"
#include "xml/XmlElementRecord.h"

#include <vector>

struct ExternalButtonRecord {
    GfString pageName; // empty when the button came before the page's name
    std::vector<XmlElementRecord> elements; // by button code id; 0 outside the table
};

class ExternalButtonReceiver {
public:
    virtual ~ExternalButtonReceiver() = default;
    virtual void addButton(const ExternalButtonRecord& button) = 0;
};
