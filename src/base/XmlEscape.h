// Text written into an XML document: & < > ' " become entities. The bytes
// beyond them are treated as the document's reader needs: the panel's own
// files keep every byte but 0 (their reader stops a whole file at it), while
// documents for outside readers carry only what XML allows.
#pragma once

#include "base/GfString.h"

#include <string_view>

enum class XmlOtherBytes {
    // Every other byte as it is, byte 0 dropped.
    DropZero,
    // Control bytes other than tab, line feed and carriage return, and bytes
    // of no well-formed UTF-8 sequence, written as '?'.
    ValidUtf8,
};

// Appends text to out, escaped.
void appendXmlEscaped(std::string_view text, GfString& out, XmlOtherBytes others);
