#pragma once

#include "xml/XmlAttributes.h"

// The reader's token: one per parser, reused for every tag.
struct XmlToken {
    enum Kind : int { Start = 1, End = 2 }; // a self-closing tag is an End
    static constexpr int c_NameSize = 256;
    static constexpr int c_PayloadSize = 16384;

    int kind = Start;
    // Tag text between the angle brackets less the slashes; only the tag name
    // after a start tag with attributes.
    char name[c_NameSize] = {};
    // Text in front of an end tag, entities decoded; empty for start tags.
    char payload[c_PayloadSize] = {};
    XmlAttributes attributes;
};
