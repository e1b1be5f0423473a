// One element of a data file as its reader handed it on: the id in the
// section's tag table (0 for a name outside it), the text in front of its end
// tag (decrypted where the file encrypted it) and the first attribute of its
// start tag. Receivers that live above the readers (the panel's models, the
// dynamic-image resources) get their elements in this form and apply them by
// id, as they would from the reader's token.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstring>
#include <vector>

struct XmlElementRecord {
    int id = 0;
    GfString text;
    GfString attributeName;
    GfString attributeValue;

    static XmlElementRecord from(int id, const char* text, const XmlAttributes* attributes)
    {
        XmlElementRecord element;
        element.set(id, text, attributes);
        return element;
    }

    // The same, made in place at the list's end: a page's reader appends
    // every element it reads, and a temporary's three texts would be moved
    // and destroyed for each.
    static void appendTo(std::vector<XmlElementRecord>& list, int id, const char* text, const XmlAttributes* attributes)
    {
        list.emplace_back().set(id, text, attributes);
    }

    // The attribute block a receiver's setParameter expects; the texts are cut
    // to the block's size, which the reader never exceeds.
    void toAttributes(XmlAttributes& out) const
    {
        // Each text ends at its terminator: clearing the whole block for
        // every element of a large project costs more than reading it.
        copy(out.name, attributeName);
        copy(out.value, attributeValue);
        out.rest[0] = 0;
        out.count = attributeName.empty() ? 0 : 1;
    }

    bool operator==(const XmlElementRecord&) const = default;

private:
    void set(int elementId, const char* elementText, const XmlAttributes* attributes)
    {
        id = elementId;
        text = elementText ? elementText : "";
        if (attributes && attributes->name[0]) {
            attributeName = attributes->name;
            attributeValue = attributes->value;
        }
    }

    static void copy(char (&out)[XmlAttributes::c_TextSize], const GfString& text)
    {
        std::size_t length = text.size() < sizeof out - 1 ? text.size() : sizeof out - 1;
        std::memcpy(out, text.data(), length);
        out[length] = 0;
    }
};
