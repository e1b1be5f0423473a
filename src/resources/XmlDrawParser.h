// The reader of the drawing-resource file of the system graphics
// ("draw.leq"): under root, sections of borders and border styles, cursors,
// sliders, text effects and popup effects, each record handed to its
// registry at its end. Family groups only name members and are skipped.
//
// Borders and border styles go to BorderManager, cursors and sliders to
// their managers, text and popup effects to their lists. A record cut short
// by a read error is freed, never registered.
#pragma once

#include "xml/XmlParser.h"

class XmlDrawParser : public XmlParser {
public:
    static const XmlTag c_BorderListTable[];
    static const XmlTag c_CursorListTable[];
    static const XmlTag c_SliderListTable[];
    static const XmlTag c_EffectListTable[];
    static const XmlTag c_PopupEffectListTable[];
    static const XmlTag c_BorderTable[];
    static const XmlTag c_BorderStyleTable[];
    static const XmlTag c_CursorTable[];
    static const XmlTag c_SliderTable[];
    static const XmlTag c_EffectTable[];
    static const XmlTag c_PopupEffectTable[];
    static const XmlTag c_BorderFamilyTable[];
    static const XmlTag c_CursorFamilyTable[];
    static const XmlTag c_SliderFamilyTable[];

    XmlDrawParser();
    ~XmlDrawParser() override;

protected:
    void parseRoot(XmlToken* token) override;
    virtual void border(XmlToken* token);
    virtual void borderStyle(XmlToken* token);
    virtual void effect(XmlToken* token);
    virtual void popupEffect(XmlToken* token);

private:
    // One section: records by their ids in list, families skipped to their end.
    struct Section {
        const XmlTag* list;
        int end;
        const XmlTag* family;
        int familyId;
    };
    void readSection(XmlToken* token, const Section& section, const std::function<void(int id, XmlToken*)>& record);
    void cursor(XmlToken* token);
    void slider(XmlToken* token);
};
