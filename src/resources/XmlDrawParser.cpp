#include "resources/XmlDrawParser.h"

#include "base/Logger.h"
#include "resources/BorderManager.h"
#include "resources/CursorManager.h"
#include "resources/EffectList.h"
#include "resources/PopEffList.h"
#include "resources/SliderManager.h"

#include <memory>

namespace {

enum : int { RecordEnd = 1, FamilyEnd = 1 };
enum : int { BorderItem = 1, BorderFamily = 2, BorderStyleItem = 3, BorderListEnd = 4 };
enum : int { NamedListEnd = 1, NamedFamily = 2, NamedItem = 3 };
enum : int { EffectListEnd = 1, EffectItem = 2 };

} // namespace

const XmlTag XmlDrawParser::c_BorderListTable[] = {
    { "border", BorderItem },
    { "borderFamily", BorderFamily },
    { "borderStyle", BorderStyleItem },
    { "borderData", BorderListEnd },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_CursorListTable[] = {
    { "cursorData", NamedListEnd },
    { "cursorFamily", NamedFamily },
    { "cursor", NamedItem },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_SliderListTable[] = {
    { "sliderData", NamedListEnd },
    { "sliderFamily", NamedFamily },
    { "slider", NamedItem },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_EffectListTable[]
    = { { "effectData", EffectListEnd }, { "effect", EffectItem }, { "", 0 } };
const XmlTag XmlDrawParser::c_PopupEffectListTable[] = {
    { "popupEffectData", EffectListEnd },
    { "popupEffect", EffectItem },
    { "", 0 },
};

const XmlTag XmlDrawParser::c_BorderTable[] = {
    { "border", RecordEnd },
    { "name", BorderEntry::NameId },
    { "baseFile", BorderEntry::BaseFileId },
    { "multiColor", BorderEntry::MultiColorId },
    { "fillLeft", BorderEntry::FillLeftId },
    { "fillTop", BorderEntry::FillTopId },
    { "fillRight", BorderEntry::FillRightId },
    { "fillBottom", BorderEntry::FillBottomId },
    { "textLeft", BorderEntry::TextLeftId },
    { "textTop", BorderEntry::TextTopId },
    { "textRight", BorderEntry::TextRightId },
    { "textBottom", BorderEntry::TextBottomId },
    { "idealWidth", BorderEntry::IdealWidthId },
    { "idealHeight", BorderEntry::IdealHeightId },
    { "minWidth", BorderEntry::MinWidthId },
    { "minHeight", BorderEntry::MinHeightId },
    { "incWidth", BorderEntry::IncWidthId },
    { "incHeight", BorderEntry::IncHeightId },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_BorderStyleTable[] = {
    { "borderStyle", RecordEnd },
    { "name", BorderStyle::NameId },
    { "on", BorderStyle::OnId },
    { "off", BorderStyle::OffId },
    { "p6Equiv", BorderStyle::P6EquivId },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_CursorTable[] = {
    { "cursor", RecordEnd },
    { "name", CursorEntry::Name },
    { "baseFile", CursorEntry::BaseFile },
    { "multiColor", CursorEntry::MultiColor },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_SliderTable[] = {
    { "slider", RecordEnd },
    { "name", SliderEntry::Name },
    { "baseFile", SliderEntry::BaseFile },
    { "multiColor", SliderEntry::MultiColor },
    { "incRepeat", SliderEntry::IncRepeat },
    { "minSize", SliderEntry::MinSize },
    { "fixedSize", SliderEntry::FixedSize },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_EffectTable[] = {
    { "effect", RecordEnd },
    { "name", EffectEntry::NameId },
    { "number", EffectEntry::NumberId },
    { "startX", EffectEntry::StartXId },
    { "startY", EffectEntry::StartYId },
    { "width", EffectEntry::WidthId },
    { "height", EffectEntry::HeightId },
    { "cutout", EffectEntry::CutoutId },
    { "pixelMap", EffectEntry::PixelMapId },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_PopupEffectTable[] = {
    { "popupEffect", RecordEnd },
    { "name", PopEffEntry::NameId },
    { "number", PopEffEntry::NumberId },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_BorderFamilyTable[] = {
    { "borderFamily", FamilyEnd },
    { "name", 2 },
    { "member", 3 },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_CursorFamilyTable[] = {
    { "cursorFamily", FamilyEnd },
    { "name", 2 },
    { "member", 3 },
    { "", 0 },
};
const XmlTag XmlDrawParser::c_SliderFamilyTable[] = {
    { "sliderFamily", FamilyEnd },
    { "name", 2 },
    { "member", 3 },
    { "", 0 },
};

XmlDrawParser::XmlDrawParser() = default;

XmlDrawParser::~XmlDrawParser() = default;

void XmlDrawParser::parseRoot(XmlToken* token)
{
    readRoot(
        token, "XmlDrawParser",
        [this](XmlToken* top, int rootId) {
            switch (rootId) {
            case XmlRootId::BorderData:
                readSection(top, { c_BorderListTable, BorderListEnd, c_BorderFamilyTable, BorderFamily },
                    [this](int id, XmlToken* item) {
                        if (id == BorderItem)
                            border(item);
                        else if (id == BorderStyleItem)
                            borderStyle(item);
                    });
                return true;
            case XmlRootId::CursorData:
                readSection(top, { c_CursorListTable, NamedListEnd, c_CursorFamilyTable, NamedFamily },
                    [this](int id, XmlToken* item) {
                        if (id == NamedItem)
                            cursor(item);
                    });
                return true;
            case XmlRootId::SliderData:
                readSection(top, { c_SliderListTable, NamedListEnd, c_SliderFamilyTable, NamedFamily },
                    [this](int id, XmlToken* item) {
                        if (id == NamedItem)
                            slider(item);
                    });
                return true;
            case XmlRootId::EffectData:
                readSection(top, { c_EffectListTable, EffectListEnd, nullptr, -1 }, [this](int id, XmlToken* item) {
                    if (id == EffectItem)
                        effect(item);
                });
                return true;
            case XmlRootId::PopupEffectData:
                readSection(
                    top, { c_PopupEffectListTable, EffectListEnd, nullptr, -1 }, [this](int id, XmlToken* item) {
                        if (id == EffectItem)
                            popupEffect(item);
                    });
                return true;
            default:
                return false;
            }
        },
        LogLevel::Diag);
}

void XmlDrawParser::readSection(
    XmlToken* token, const Section& section, const std::function<void(int id, XmlToken*)>& record)
{
    while (!error()) {
        getTag(token);
        if (error())
            return;
        int id = lookupTag(section.list, token->name);
        if (token->kind == XmlToken::End) {
            if (id == section.end)
                return;
            continue;
        }
        if (section.family && id == section.familyId)
            skipToEnd(token, section.family, FamilyEnd);
        else
            record(id, token);
    }
}

void XmlDrawParser::cursor(XmlToken* token)
{
    auto entry = std::make_unique<CursorEntry>();
    if (readRecord(
            token, c_CursorTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
                entry->setAttribute(id, text, attributes);
            }))
        CursorManager::getInstance()->addCursor(std::move(entry));
}

void XmlDrawParser::slider(XmlToken* token)
{
    auto entry = std::make_unique<SliderEntry>();
    if (readRecord(
            token, c_SliderTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
                entry->setAttribute(id, text, attributes);
            }))
        SliderManager::getInstance()->addSlider(std::move(entry));
}

void XmlDrawParser::border(XmlToken* token)
{
    auto entry = std::make_unique<BorderEntry>();
    if (readRecord(
            token, c_BorderTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
                entry->setParameter(id, text, attributes);
            }))
        BorderManager::getInstance()->addBorder(std::move(entry));
}

void XmlDrawParser::borderStyle(XmlToken* token)
{
    auto style = std::make_unique<BorderStyle>();
    if (readRecord(
            token, c_BorderStyleTable, RecordEnd, [&style](int id, const char* text, const XmlAttributes* attributes) {
                style->setParameter(id, text, attributes);
            }))
        BorderManager::getInstance()->addBorderStyle(std::move(style));
}

void XmlDrawParser::effect(XmlToken* token)
{
    auto entry = std::make_unique<EffectEntry>();
    if (readRecord(
            token, c_EffectTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
                entry->setAttribute(id, text, attributes);
            }))
        EffectList::getInstance()->addEffect(entry.release());
}

void XmlDrawParser::popupEffect(XmlToken* token)
{
    auto entry = std::make_unique<PopEffEntry>();
    if (readRecord(
            token, c_PopupEffectTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
                entry->setAttribute(id, text, attributes);
            }))
        PopEffList::getInstance()->addEffect(entry.release());
}
