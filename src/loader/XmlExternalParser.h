// The reader of a project's external-button file ("external.leq"): under
// root, externalButtons holds page elements; each page names itself and
// lists its hard buttons, whose elements are button codes. Start tags inside
// a button are ignored, so elements nested in a child still reach the button
// by their own codes.
#pragma once

#include "base/GfString.h"
#include "loader/PanelCodeMap.h"
#include "xml/XmlParser.h"

class ExternalButtonReceiver;

class XmlExternalParser : public XmlParser {
public:
    // The manager is not owned; without one the buttons are read and dropped.
    explicit XmlExternalParser(ExternalButtonReceiver* manager);
    ~XmlExternalParser() override;

protected:
    void parseRoot(XmlToken* token) override;

private:
    void parseExternal(XmlToken* token);
    void page(XmlToken* token);
    void button(XmlToken* token);

    ExternalButtonReceiver* m_manager;
    GfString m_pageName;
    bool m_stopped = false;
    PanelCodeMap m_codes;
};
