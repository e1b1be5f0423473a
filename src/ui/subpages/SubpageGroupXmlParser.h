// The reader of a subpage set's reorder file: the page ids of the "original"
// list and of the "reordered" list, each into its own vector. Anything else
// at the top of the file ends the read.
#pragma once

#include "xml/XmlParser.h"

#include <cstdint>
#include <vector>

class SubpageGroupXmlParser : public XmlParser {
public:
    static const XmlTag c_SetTable[];
    static const XmlTag c_TopTable[];

    SubpageGroupXmlParser(std::vector<uint32_t>* original, std::vector<uint32_t>* reordered);
    ~SubpageGroupXmlParser() override;

protected:
    void parseRoot(XmlToken* token) override;

private:
    void readEntry(XmlToken* token);

    std::vector<uint32_t>* m_original;
    std::vector<uint32_t>* m_reordered;
    std::vector<uint32_t>* m_target = nullptr;
};
