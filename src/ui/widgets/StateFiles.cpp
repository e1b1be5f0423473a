/*
 * Judges file names as text and turns them into full paths. Both lookups first pass the name
 * through isSafeName; relative names are then put behind a configured directory, while absolute
 * image names must prove to lie inside an allowed root. A refusal shows as an empty list or an
 * empty string, never as an error.
 */
#include "ui/widgets/StateFiles.h"

#include "kv/kvSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <filesystem>
#include <string_view>

namespace {

// Compares whole components, so "/data" holds "/data/a.png" but not "/database/a.png". The path
// must already be normalised by the caller.
bool inside(const std::filesystem::path& path, const GfString& root)
{
    if (root.empty())
        return false;
    const std::filesystem::path base = std::filesystem::path(std::string_view(root)).lexically_normal();
    auto b = base.begin();
    auto p = path.begin();
    // A root written with a trailing slash ends in an empty component, which must not be matched
    // against the path.
    for (; b != base.end() && !b->empty(); ++b, ++p)
        if (p == path.end() || *p != *b)
            return false;
    return true;
}

} // namespace

namespace StateFiles {

bool isSafeName(const GfString& name)
{
    if (name.empty())
        return false;
    std::string_view rest(name);
    while (!rest.empty()) {
        const std::size_t slash = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, slash);
        // Only a whole component counts: "a..b" passes, "a/../b" and "a\..\b" do not.
        if (part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

std::vector<GfString> imageCandidates(const GfString& name)
{
    std::vector<GfString> out;
    if (!isSafeName(name))
        return out;
    XmlDataPaths* paths = XmlDataPaths::getInstance();
    if (name[0] != '/') {
        // A directory not set yet would make the name relative to wherever
        // the program runs: only absolute directories count.
        for (const GfString& directory : { paths->getProjectImagePath(), paths->getImagePath() })
            if (!directory.empty() && directory[0] == '/')
                out.push_back(directory + name);
        return out;
    }
    // The normalised form serves the comparison only; the name is returned as it was given.
    const std::filesystem::path path = std::filesystem::path(std::string_view(name)).lexically_normal();
    // The removable drives' mount points hold the picture viewer's pictures.
    if (inside(path, paths->getDataDirectory()) || inside(path, paths->getImagePath())
        || inside(path, GfString(kvSysPath("/mnt").c_str())))
        out.push_back(name);
    return out;
}

GfString soundPath(const GfString& name)
{
    const GfString directory = XmlDataPaths::getInstance()->getProjectSoundPath();
    // isSafeName comes first because it refuses the empty name, so name[0] is read only when there
    // is a character.
    if (!isSafeName(name) || name[0] == '/' || directory.empty() || directory[0] != '/')
        return GfString();
    return directory + name;
}

} // namespace StateFiles
