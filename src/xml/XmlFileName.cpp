#include "xml/XmlFileName.h"

bool xmlIsRelativeFileName(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return false;
    while (!name.empty()) {
        std::size_t slash = name.find('/');
        std::string_view part = name.substr(0, slash);
        if (part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        name.remove_prefix(slash + 1);
    }
    return true;
}
