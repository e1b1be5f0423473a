// The panel as the project file reader sees it: the receiver of the panel
// settings, the infrared ports, the dynamic-image resources and the subpage
// groups of a project file. The panel implements it; tests record the calls.
#pragma once

#include "xml/XmlAttributes.h"
#include "xml/XmlElementRecord.h"

#include <cstdint>
#include <vector>

// A resource record of the project file: its elements by the resource table's
// ids (name 1, protocol 3 ... complete 14), for a new dynamic-image resource
// made from an empty name to apply in order. It may hold a password: never
// log it.
struct ProjectResourceRecord {
    std::vector<XmlElementRecord> elements;
};

// A subpage set: the group's id and its subpage ids carry bit 31 while the
// setup pages load, so they never meet the user project's.
struct SubpageGroupRecord {
    static constexpr std::uint32_t c_SetupPageBit = 0x80000000u;

    std::uint32_t id = 0;
    GfString name;
    std::vector<std::uint32_t> pageIds;
};

class ProjectPanelReceiver {
public:
    virtual ~ProjectPanelReceiver() = default;

    // One element of panelSetup by its id in the panel-setup table (0 for a
    // name outside it), decrypted. The panel stores buildNumber in
    // ProjectInfo.
    virtual void setParameter(int id, const char* text, const XmlAttributes* attributes) = 0;
    // user: the low 8 bits of the entry's id; the panel refuses 0 and above 8.
    virtual bool setUserIrPort(int user, std::uint32_t port) = 0;
    virtual void addResource(const ProjectResourceRecord& resource) = 0;
    virtual void addSubpageGroup(const SubpageGroupRecord& group) = 0;
    // The application's flag: the setup pages are being loaded.
    virtual bool loadingSetupPages() const = 0;
};
