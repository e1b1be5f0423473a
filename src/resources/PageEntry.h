// One page of a project's page list: the page's name and the file that holds
// it, relative to the directory of the project file.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

class PageEntry {
public:
    // Ids of a pageEntry element's table.
    enum : int { Entry = 1, Name = 2, File = 3 };

    PageEntry() = default;
    virtual ~PageEntry();

    // name (2) and file (3) set their field; other ids are ignored. A file
    // name that is absolute or climbs out of the project directory is logged
    // and left empty, so the loader reports it as a file it cannot open.
    // Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    GfString name;
    GfString file;
};
