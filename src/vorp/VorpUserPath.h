// Names the master gives for files and directories, put under the user root.
//
// A name is taken as relative to the root: a leading "/" or "\" stands for
// the root, a name that already begins with the root keeps it. Names are
// refused when, once under the root, they would not stay there: a ".."
// component, a symbolic link on the way (the last component too) that leads
// out of the root or nowhere, or a result of 512 characters or more. "\"
// counts as "/".
#pragma once

#include <optional>
#include <string>

class VorpUserPath {
public:
    // root: a system path with its trailing "/" ("/opt/qel/user/").
    explicit VorpUserPath(std::string root);

    // The system path of name under the root (no trailing "/"), or none when
    // it is refused.
    std::optional<std::string> toUser(const std::string& name) const;
    // The name relative to the root of a system path under it.
    std::string fromUser(const std::string& path) const;
    const std::string& root() const { return m_root; }

    static constexpr size_t c_maxPath = 511;

private:
    bool crossesLink(const std::string& path) const;

    std::string m_root;
};
