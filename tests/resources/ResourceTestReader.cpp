/*
 * Reads effect, popup effect and font records from an XML text into their process-wide lists.
 * read() wraps the text in a memory source and starts the parse, which comes back through
 * parseRoot; there the root's id picks the tables, and each completed record is added to its list.
 * The lists are not emptied here, so a test that needs them empty has to clear them itself.
 */
#include "ResourceTestReader.h"

#include "resources/EffectList.h"
#include "resources/FontList.h"
#include "resources/PopEffList.h"
#include "xml/XmlMemorySource.h"

namespace restest {

namespace {

    // In a list table 1 is the enclosing element and 2 the record; in a record table 1 is the
    // record and the higher ids are its fields. Those go straight to setAttribute, so they must
    // match the ids of the entry class.
    const XmlTag c_effectList[] = { { "effectData", 1 }, { "effect", 2 }, { "", 0 } };
    const XmlTag c_effect[] = { { "effect", 1 }, { "name", 2 }, { "number", 3 }, { "startX", 4 }, { "startY", 5 },
        { "width", 6 }, { "height", 7 }, { "cutout", 8 }, { "pixelMap", 9 }, { "", 0 } };
    const XmlTag c_popupList[] = { { "popupEffectData", 1 }, { "popupEffect", 2 }, { "", 0 } };
    const XmlTag c_popup[] = { { "popupEffect", 1 }, { "name", 2 }, { "number", 3 }, { "", 0 } };
    const XmlTag c_fontList[] = { { "fontList", 1 }, { "font", 2 }, { "", 0 } };
    const XmlTag c_font[]
        = { { "font", 1 }, { "file", 2 }, { "name", 3 }, { "size", 4 }, { "faceIndex", 5 }, { "", 0 } };

} // namespace

bool ResourceTestReader::read(std::string_view document)
{
    XmlMemorySource source(document);
    setSource(&source);
    return parseFile();
}

void ResourceTestReader::parseRoot(XmlToken* token)
{
    // One generic lambda serves the three entry classes, which need only a setAttribute of this
    // form. Its result decides whether the entry is added or deleted.
    auto records = [this, token](auto* entry, const XmlTag* table) {
        return readRecord(token, table, 1, [entry](int id, const char* text, const XmlAttributes* attributes) {
            entry->setAttribute(id, text, attributes);
        });
    };
    readRoot(token, "ResourceTestReader", [&](XmlToken* t, int rootId) {
        switch (rootId) {
        case XmlRootId::EffectData:
            readList(t, c_effectList, 1, 2, [&](XmlToken*) {
                auto* entry = new EffectEntry;
                // The list takes the entry over once the record is complete; otherwise nothing
                // else holds it, so it is deleted here.
                if (records(entry, c_effect))
                    EffectList::getInstance()->addEffect(entry);
                else
                    delete entry;
            });
            return true;
        case XmlRootId::PopupEffectData:
            readList(t, c_popupList, 1, 2, [&](XmlToken*) {
                auto* entry = new PopEffEntry;
                if (records(entry, c_popup))
                    PopEffList::getInstance()->addEffect(entry);
                else
                    delete entry;
            });
            return true;
        case XmlRootId::FontList:
            readList(t, c_fontList, 1, 2, [&](XmlToken* start) {
                // The number is an attribute of the font's start tag and the constructor needs it,
                // so it is read before the child elements.
                auto number = toUnsigned(getAttribute(&start->attributes, "number"));
                auto* entry = new FontEntry(number, m_systemFlag);
                if (records(entry, c_font))
                    FontList::getInstance()->addFont(entry);
                else
                    delete entry;
            });
            return true;
        default:
            return false;
        }
    });
}

} // namespace restest
