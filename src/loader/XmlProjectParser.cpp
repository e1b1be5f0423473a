/*
 * Reads the sections of a project file and sends each to its receiver. parseRoot picks a reader by
 * the root's id: flat sections run through readRecord with a tag table and a setter, lists through
 * readList with a reader for each item, and the panel setup, its IR port entries and the subpage
 * sets have loops of their own. Support files, version, project info and page entries go to shared
 * single objects; the rest goes to m_panel. The panel may be null, and a section is then still
 * read to its end, so that the next one starts at the right place.
 */
#include "loader/XmlProjectParser.h"

#include "loader/ProjectPanelReceiver.h"
#include "resources/PageEntry.h"
#include "resources/PageFileList.h"
#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"
#include "xml/XmlDataPaths.h"

#include <memory>

namespace {

// Record and list ids that the tables below share.
enum : int { ListEnd = 1, ListItem = 2, ResourceEnd = 2, RecordEnd = 1 };
// These numbers repeat the ids of c_IrPortEntryTable, so the two must change together.
enum : int { IrEntryEnd = 1, IrEntryId = 2, IrEntryPort = 3 };
// Ids from c_SubPageSetsTable, to be kept equal to its rows.
enum : int { SubPageSetName = 3, SubPageSetPage = 4 };

} // namespace

// Row 1 is the section's own name, whose end tag closes the record. The other ids are handed to
// XmlDataPaths unchanged.
const XmlTag XmlProjectParser::c_SupportFileTable[] = {
    { "supportFileList", 1 },
    { "colorFile", XmlDataPaths::ColorFile },
    { "fontFile", XmlDataPaths::FontFile },
    { "iconFile", XmlDataPaths::IconFile },
    { "", 0 },
};

// versionInfo() closes its record on RecordEnd, which is 1, so the Section id has to have that
// value.
const XmlTag XmlProjectParser::c_VersionInfoTable[] = {
    { "versionInfo", VersionInfo::Section },
    { "fileVersion", VersionInfo::FileVersion },
    { "designVersion", VersionInfo::DesignVersion },
    { "", 0 },
};

// As with the version table, the Section id has to equal RecordEnd for the closing tag to be
// recognised.
const XmlTag XmlProjectParser::c_ProjectInfoTable[] = {
    { "projectInfo", ProjectInfo::Section },
    { "panelType", ProjectInfo::PanelType },
    { "fileRevision", ProjectInfo::FileRevision },
    { "dealerId", ProjectInfo::DealerId },
    { "jobName", ProjectInfo::JobName },
    { "salesOrder", ProjectInfo::SalesOrder },
    { "purchaseOrder", ProjectInfo::PurchaseOrder },
    { "jobComment", ProjectInfo::JobComment },
    { "designerId", ProjectInfo::DesignerId },
    { "creationDate", ProjectInfo::CreationDate },
    { "revisionDate", ProjectInfo::RevisionDate },
    { "lastSaveDate", ProjectInfo::LastSaveDate },
    { "fileName", ProjectInfo::FileName },
    { "", 0 },
};

// The ids go to the panel as they are, apart from the section's own end and the two IR list
// elements, which panelSetup() deals with itself.
const XmlTag XmlProjectParser::c_PanelSetupTable[] = {
    { "panelSetup", PanelSetupId::PanelSetup },
    { "portCount", PanelSetupId::PortCount },
    { "setupPort", PanelSetupId::SetupPort },
    { "addressCount", PanelSetupId::AddressCount },
    { "channelCount", PanelSetupId::ChannelCount },
    { "levelCount", PanelSetupId::LevelCount },
    { "powerUpPage", PanelSetupId::PowerUpPage },
    { "powerUpPopup", PanelSetupId::PowerUpPopup },
    { "idlePage", PanelSetupId::IdlePage },
    { "feedbackBlinkRate", PanelSetupId::FeedbackBlinkRate },
    { "startupString", PanelSetupId::StartupString },
    { "wakeupString", PanelSetupId::WakeupString },
    { "sleepString", PanelSetupId::SleepString },
    { "standbyString", PanelSetupId::StandbyString },
    { "shutdownString", PanelSetupId::ShutdownString },
    { "screenWidth", PanelSetupId::ScreenWidth },
    { "screenHeight", PanelSetupId::ScreenHeight },
    { "screenRefresh", PanelSetupId::ScreenRefresh },
    { "screenRotate", PanelSetupId::ScreenRotate },
    { "screenDescription", PanelSetupId::ScreenDescription },
    { "pageTracking", PanelSetupId::PageTracking },
    { "cursor", PanelSetupId::Cursor },
    { "brightness", PanelSetupId::Brightness },
    { "button", PanelSetupId::Button },
    { "buildNumber", PanelSetupId::BuildNumber },
    { "lightSensorLevelPort", PanelSetupId::LightSensorLevelPort },
    { "lightSensorLevelCode", PanelSetupId::LightSensorLevelCode },
    { "lightSensorChannelPort", PanelSetupId::LightSensorChannelPort },
    { "lightSensorChannelCode", PanelSetupId::LightSensorChannelCode },
    { "motionSensorChannelPort", PanelSetupId::MotionSensorChannelPort },
    { "motionSensorChannelCode", PanelSetupId::MotionSensorChannelCode },
    { "batteryLevelPort", PanelSetupId::BatteryLevelPort },
    { "batteryLevelCode", PanelSetupId::BatteryLevelCode },
    { "cradleChannelPort", PanelSetupId::CradleChannelPort },
    { "cradleChannelCode", PanelSetupId::CradleChannelCode },
    { "irPortQEL38Emit", PanelSetupId::IrPortQEL38Emit },
    { "irPortQEL455Emit", PanelSetupId::IrPortQEL455Emit },
    { "irPortUser1", PanelSetupId::IrPortUser1 },
    { "irPortUser2", PanelSetupId::IrPortUser2 },
    { "irPortList", PanelSetupId::IrPortList },
    { "irPortEntry", PanelSetupId::IrPortEntry },
    { "irPortQEL38Recv", PanelSetupId::IrPortQEL38Recv },
    { "irPortQEL455Recv", PanelSetupId::IrPortQEL455Recv },
    { "voipCommandPort", PanelSetupId::VoipCommandPort },
    { "marqueeSpeed", PanelSetupId::MarqueeSpeed },
    { "extButtonsKey", PanelSetupId::ExtButtonsKey },
    { "incomingVideoCallPage", PanelSetupId::IncomingVideoCallPage },
    { "", 0 },
};

// The lists read through readList share one numbering, 1 for the list's end and 2 for an item,
// which lets parseRoot pass ListEnd and ListItem for all of them.
const XmlTag XmlProjectParser::c_PageListTable[] = { { "pageList", 1 }, { "pageEntry", 2 }, { "", 0 } };

const XmlTag XmlProjectParser::c_PageEntryTable[] = {
    { "pageEntry", PageEntry::Entry },
    { "name", PageEntry::Name },
    { "file", PageEntry::File },
    { "", 0 },
};

const XmlTag XmlProjectParser::c_IrPortEntryTable[] = { { "irPortEntry", 1 }, { "id", 2 }, { "port", 3 }, { "", 0 } };

const XmlTag XmlProjectParser::c_ResourceListTable[] = { { "resourceList", 1 }, { "resource", 2 }, { "", 0 } };

// Here 1 is the name and 2 the closing element, so resource() ends on ResourceEnd. With RecordEnd
// the record would stop at its name.
const XmlTag XmlProjectParser::c_ResourceTable[] = {
    { "name", 1 },
    { "resource", 2 },
    { "protocol", 3 },
    { "user", 4 },
    { "password", 5 },
    { "host", 6 },
    { "path", 7 },
    { "file", 8 },
    { "newest", 9 },
    { "refresh", 10 },
    { "preserve", 11 },
    { "motion", 12 },
    { "dynamo", 13 },
    { "complete", 14 },
    { "", 0 },
};

const XmlTag XmlProjectParser::c_PaletteListTable[] = { { "paletteList", 1 }, { "palette", 2 }, { "", 0 } };

const XmlTag XmlProjectParser::c_FeatureListTable[] = { { "fwFeatureList", 1 }, { "feature", 2 }, { "", 0 } };

// One table serves both the list and its entries, which is why subPageSetEntry() ends on ListItem
// and the entry's own elements start at 3.
const XmlTag XmlProjectParser::c_SubPageSetsTable[] = {
    { "subPageSets", 1 },
    { "subPageSetEntry", 2 },
    { "name", 3 },
    { "pageID", 4 },
    { "", 0 },
};

XmlProjectParser::XmlProjectParser(GfFixed xScale, GfFixed yScale, ProjectPanelReceiver* panel)
    : m_xScale(xScale)
    , m_yScale(yScale)
    , m_panel(panel)
{
}

XmlProjectParser::~XmlProjectParser() = default;

void XmlProjectParser::parseRoot(XmlToken* token)
{
    // The answer tells readRoot whether the section was read here; a root id with no case gets
    // false.
    readRoot(token, "XmlProjectParser", [this](XmlToken* top, int rootId) {
        switch (rootId) {
        case XmlRootId::SupportFileList:
            supportFileList(top);
            return true;
        case XmlRootId::VersionInfo:
            versionInfo(top);
            return true;
        case XmlRootId::ProjectInfo:
            projectInfo(top);
            return true;
        case XmlRootId::PanelSetup:
            panelSetup(top);
            return true;
        case XmlRootId::PageList:
            // The item reader has to use up everything to the item's end tag, so that readList
            // goes on at the next item.
            readList(top, c_PageListTable, ListEnd, ListItem, [this](XmlToken* item) { pageEntry(item); });
            return true;
        case XmlRootId::ResourceList:
            readList(top, c_ResourceListTable, ListEnd, ListItem, [this](XmlToken* item) { resource(item); });
            return true;
        case XmlRootId::PaletteList:
            // Nothing of a palette is kept. Each one is skipped up to its own end tag, id 2, and
            // the list is read only to get past it.
            readList(top, c_PaletteListTable, ListEnd, ListItem,
                [this](XmlToken* item) { skipToEnd(item, c_PaletteListTable, ListItem); });
            return true;
        case XmlRootId::FwFeatureList:
            // Features are passed over in the same way as palettes.
            readList(top, c_FeatureListTable, ListEnd, ListItem,
                [this](XmlToken* item) { skipToEnd(item, c_FeatureListTable, ListItem); });
            return true;
        case XmlRootId::SubPageSets:
            readList(top, c_SubPageSetsTable, ListEnd, ListItem, [this](XmlToken* item) { subPageSetEntry(item); });
            return true;
        default:
            return false;
        }
    });
}

void XmlProjectParser::supportFileList(XmlToken* token)
{
    XmlDataPaths* paths = XmlDataPaths::getInstance();
    readRecord(
        token, c_SupportFileTable, RecordEnd, [paths](int id, const char* text, const XmlAttributes* attributes) {
            paths->setAttribute(id, text, attributes);
        });
}

void XmlProjectParser::versionInfo(XmlToken* token)
{
    VersionInfo* info = VersionInfo::getInstance();
    readRecord(token, c_VersionInfoTable, RecordEnd, [info](int id, const char* text, const XmlAttributes* attributes) {
        info->setAttribute(id, text, attributes);
    });
}

void XmlProjectParser::projectInfo(XmlToken* token)
{
    ProjectInfo* info = ProjectInfo::getInstance();
    readRecord(token, c_ProjectInfoTable, RecordEnd, [info](int id, const char* text, const XmlAttributes* attributes) {
        info->setAttribute(id, text, attributes);
    });
}

void XmlProjectParser::panelSetup(XmlToken* token)
{
    // Written out rather than given to readRecord because an irPortEntry nests elements of its
    // own, which need a reader at the start tag.
    while (!error()) {
        getTag(token);
        if (error())
            return;
        int id = lookupTag(c_PanelSetupTable, token->name);
        if (token->kind == XmlToken::Start) {
            // irPortEntry() also reads the entry's end tag, so that tag does not come back here as
            // a parameter.
            if (id == PanelSetupId::IrPortEntry)
                irPortEntry(token);
            continue;
        }
        if (id == PanelSetupId::PanelSetup)
            return;
        // The list element only wraps its entries and has no value for the panel.
        if (id == PanelSetupId::IrPortList)
            continue;
        // Decrypted before the panel test and only for end tags that carry a value. A name the
        // table does not know is passed on as well, with the id lookupTag gives it, so the
        // receiver has to cope with ids it has no use for.
        decryptPayload(token);
        if (m_panel)
            m_panel->setParameter(id, token->payload, &token->attributes);
    }
}

void XmlProjectParser::irPortEntry(XmlToken* token)
{
    // Both start at 0 and are sent together at the end tag, so id and port may come in either
    // order, and one that is missing is sent as 0.
    std::uint32_t user = 0;
    std::uint32_t port = 0;
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(c_IrPortEntryTable, token->name);
        if (id == IrEntryEnd) {
            // Only the low eight bits of the user number are passed on: 257 becomes 1.
            if (m_panel)
                m_panel->setUserIrPort(static_cast<int>(user & 0xFFu), port);
            return;
        }
        // The last value wins if an element is given twice.
        if (id == IrEntryId)
            user = toUnsigned(token->payload);
        else if (id == IrEntryPort)
            port = toUnsigned(token->payload);
    }
}

void XmlProjectParser::pageEntry(XmlToken* token)
{
    // The unique_ptr frees the entry if the record breaks off before its end tag.
    auto entry = std::make_unique<PageEntry>();
    bool ended = readRecord(
        token, c_PageEntryTable, RecordEnd, [&entry](int id, const char* text, const XmlAttributes* attributes) {
            entry->setAttribute(id, text, attributes);
        });
    // Only a complete entry joins the list. After release() this function no longer owns it, so
    // nothing here may use or free it.
    if (ended)
        PageFileList::getInstance()->add(entry.release());
}

void XmlProjectParser::resource(XmlToken* token)
{
    ProjectResourceRecord record;
    bool ended = readRecord(
        token, c_ResourceTable, ResourceEnd, [&record](int id, const char* text, const XmlAttributes* attributes) {
            // Elements are collected in file order, and a repeated one is added again rather than
            // replaced.
            record.elements.push_back(XmlElementRecord::from(id, text, attributes));
        });
    // A resource that was cut off is dropped whole, so the panel never gets half a record.
    if (ended && m_panel)
        m_panel->addResource(record);
}

void XmlProjectParser::subPageSetEntry(XmlToken* token)
{
    // Asked once for the whole entry, so the group's id and its page ids carry the same mark. In a
    // setup-page load the bit is set on each of them; otherwise, or without a panel, it is 0 and
    // an id of 5 stays 5.
    std::uint32_t setupBit = m_panel && m_panel->loadingSetupPages() ? SubpageGroupRecord::c_SetupPageBit : 0;
    SubpageGroupRecord group;
    // The id is an attribute of the start tag and has to be taken before getTag reuses the token.
    group.id = toUnsigned(getAttribute(&token->attributes, "id")) | setupBit;
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(c_SubPageSetsTable, token->name);
        // The panel gets the group here or not at all: if the file breaks off first, the loop ends
        // and the local record is lost.
        if (id == ListItem) {
            if (m_panel)
                m_panel->addSubpageGroup(group);
            return;
        }
        // The group's texts are taken as they stand: no decryption here.
        if (id == SubPageSetName)
            group.name = token->payload;
        else if (id == SubPageSetPage)
            group.pageIds.push_back(toUnsigned(token->payload) | setupBit);
    }
}
