// Deletes a file tree in this process, never through a shell: a symbolic link
// is removed as a link and never followed, so no name in the tree (however it
// is spelled) and no link can make it delete anything outside the tree. The
// factory restore and the deletion of the user's pages use it.
#pragma once

#include <string>

class IMXTreeRemover {
public:
    static constexpr int c_maxDepth = 64;

    // Removes the path (a file, a link or a directory with everything in it);
    // with contentsOnly a directory itself stays. Paths are host paths (the
    // caller has mapped them). The number of entries removed; -1 when the path
    // cannot be examined (a missing path counts as 0 removed).
    static int remove(const std::string& path, bool contentsOnly = false);

    // True when path (a host path; links followed) lies strictly inside the
    // directory area (a host path).
    static bool isInside(const std::string& path, const std::string& area);
};
