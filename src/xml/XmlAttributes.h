#pragma once

// The attribute block of a start tag. Only the first attribute is parsed;
// whatever follows its closing quote is kept raw in `rest`. All texts come
// from the tag text, which is at most 255 characters, so each fits.
struct XmlAttributes {
    static constexpr int c_TextSize = 256;

    int count = 0; // 0 or 1
    char name[c_TextSize] = {};
    char value[c_TextSize] = {}; // raw: no entity decoding
    char rest[c_TextSize] = {}; // from the blank after the closing quote, or empty
};
