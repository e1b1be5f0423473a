/*
 * Copies a page element's name and file texts into the entry, accepting a file only when
 * xmlIsRelativeFileName agrees.
 */
#include "resources/PageEntry.h"

#include "base/Logger.h"
#include "xml/XmlFileName.h"

PageEntry::~PageEntry() = default;

bool PageEntry::setAttribute(int id, const char* text, const XmlAttributes*)
{
    const char* value = text ? text : "";
    if (id == Name) {
        name = value;
    } else if (id == File) {
        if (xmlIsRelativeFileName(value)) {
            file = value;
        } else {
            Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "PageEntry::setAttribute File Error %s", value);
            // Clearing also drops a file set by an earlier element, so a refused name cannot leave
            // the old one in use.
            file.clear();
        }
    }
    return true;
}
