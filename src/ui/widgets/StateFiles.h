// Where the file names of a state (bitmaps, masks, icons, sounds) may lead.
// The names come from project files and from the master's commands, so none
// may leave the panel's data: a name is taken relative to the project's (or
// the setup pages') directory, a name with a ".." component is refused, and
// an absolute name counts only when it lies inside the data directory or the
// setup pages' image directory.
#pragma once

#include "base/GfString.h"

#include <vector>

namespace StateFiles {

// False for an empty name or one with a ".." component.
bool isSafeName(const GfString& name);
// The candidate image files of a name, in the order they are tried: the
// project's images, the setup pages' images, the name itself when it is an
// absolute path inside the panel's data. Empty for an unsafe name.
std::vector<GfString> imageCandidates(const GfString& name);
// The project sound file of a name; empty for an unsafe or absolute name.
GfString soundPath(const GfString& name);

} // namespace StateFiles
