#include "resources/VersionInfo.h"

VersionInfo* VersionInfo::_instance = nullptr;

VersionInfo* VersionInfo::getInstance()
{
    if (!_instance)
        _instance = new VersionInfo; // never deleted: the setup pages read it until the end
    return _instance;
}

VersionInfo::~VersionInfo() = default;

bool VersionInfo::setAttribute(int id, const char* value, const XmlAttributes*)
{
    if (id == FileVersion)
        fileVersion = value ? value : "";
    else if (id == DesignVersion)
        designVersion = value ? value : "";
    return true;
}
