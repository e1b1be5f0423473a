// Who made the project, for which job and when: the projectInfo section of a
// project file, kept for the setup information page. Each project file read
// (the setup pages' first, then the user project's) overwrites the fields it
// carries; the others keep the earlier file's values. buildNumber comes from
// the panelSetup section, through the panel's settings receiver.
//
// Written by the loading thread during start-up and only read afterwards.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

class ProjectInfo {
public:
    // Ids of the projectInfo section's table.
    enum : int {
        Section = 1,
        PanelType,
        FileRevision,
        DealerId,
        JobName,
        SalesOrder,
        PurchaseOrder,
        JobComment,
        DesignerId,
        CreationDate,
        RevisionDate,
        LastSaveDate,
        FileName
    };

    static ProjectInfo* getInstance();

    ProjectInfo() = default;
    virtual ~ProjectInfo();

    // Ids 2 to 13 assign the text to their field; any other id changes
    // nothing. The texts are kept as the file gives them. Returns true.
    bool setAttribute(int id, const char* value, const XmlAttributes* attributes);

    GfString panelType;
    GfString fileRevision;
    GfString dealerId;
    GfString jobName;
    GfString salesOrder;
    GfString purchaseOrder;
    GfString jobComment;
    GfString designerId;
    GfString creationDate;
    GfString revisionDate;
    GfString lastSaveDate;
    GfString fileName;
    GfString buildNumber;

    static ProjectInfo* _instance;
};
