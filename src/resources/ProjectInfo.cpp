/*
 * Creates the shared project record on first use and files each text under the field its id
 * selects.
 */
#include "resources/ProjectInfo.h"

ProjectInfo* ProjectInfo::_instance = nullptr;

ProjectInfo* ProjectInfo::getInstance()
{
    if (!_instance)
        _instance = new ProjectInfo; // never deleted: the setup pages read it until the end
    return _instance;
}

ProjectInfo::~ProjectInfo() = default;

bool ProjectInfo::setAttribute(int id, const char* value, const XmlAttributes*)
{
    // The order must match the enum: id 5, JobName, picks fields[5 - 2], which is jobName.
    GfString* fields[] = { &panelType, &fileRevision, &dealerId, &jobName, &salesOrder, &purchaseOrder, &jobComment,
        &designerId, &creationDate, &revisionDate, &lastSaveDate, &fileName };
    if (id >= PanelType && id <= FileName)
        *fields[id - PanelType] = value ? value : "";
    return true;
}
