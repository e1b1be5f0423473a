// Test helper: a reader of the effect, popup-effect and font sections of the
// resource files, built on the XML reader's loops the way the program's file
// readers are, so the registries get their elements as the reader delivers
// them (entities decoded, payloads bounded).
#pragma once

#include "xml/XmlParser.h"

#include <functional>
#include <string_view>

namespace restest {

class ResourceTestReader : public XmlParser {
public:
    // Reads a whole document ("<?xml ...?><root>...</root>"); true on failure.
    bool read(std::string_view document);
    // Font entries get this system flag.
    int m_systemFlag = 0;

protected:
    void parseRoot(XmlToken* token) override;
};

} // namespace restest
