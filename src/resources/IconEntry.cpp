#include "resources/IconEntry.h"

IconEntry::~IconEntry() = default;

bool IconEntry::setAttribute(int id, const char* text, const XmlAttributes*)
{
    if (id == c_FileId)
        file = text ? text : "";
    return true;
}
