// The reader of the video expansion box's replies: a "root" element holding
// a box element ("breakoutBox" or "plzavb") or a bare "status" element, whose
// children each become one status value of the card (by tag name, exactly as
// written). One parser reads one reply.
#pragma once

#include "xml/XmlParser.h"

class CardDigitalVideo;

class XmlBreakoutBoxParser : public XmlParser {
public:
    enum StatusId : int { Status = 1, Version, SerialNumber, MacAddress, InputInfo, StreamInfo, Type };

    explicit XmlBreakoutBoxParser(CardDigitalVideo* card);

protected:
    void parseRoot(XmlToken* token) override;

private:
    void parseBreakoutBox(XmlToken* token);
    void parseStatus(XmlToken* token);

    CardDigitalVideo* m_card;
    int m_closedTags = 0;
};
