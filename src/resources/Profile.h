// One settings profile: a name, the directory that holds the profile's pages
// and the name of its local settings file. The directory and the settings
// file come from the name by one fixed rule (lower case, then every character
// that may not stand in a file name becomes "_"), so two names that differ
// only in case or in such characters share a directory; the profile manager
// compares with sameDirectory and sameLocalInfo to find such clashes.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlTag.h"

class XmlWriter;

class Profile {
public:
    // The profile file's tag table.
    static const XmlTag c_Table[];
    enum : int { ProfileList = 1, Active, Record, Name, Directory, LocalInfo };

    // Blank " ` = [ ] \ ; , / ~ ! @ # $ % ^ & * + { } | < > ? LF CR ( ) . in
    // this order.
    static const GfString illegalCharacters;
    static constexpr char c_LocalInfoSuffix[] = ".local.leq";

    Profile() = default;
    // directory and localInfo derived from the name.
    explicit Profile(const GfString& name);
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;
    virtual ~Profile();

    // name (4), directory (5), localInfo (6) as the file gives them: nothing
    // is derived again. Other ids are ignored. Returns true.
    bool setAttribute(int id, const char* value, const XmlAttributes* attributes);
    // One profile element with its name, directory and localInfo. Returns true.
    bool writeXml(XmlWriter& writer) const;

    bool sameDirectory(const Profile& other) const { return directory == other.directory; }
    bool sameLocalInfo(const Profile& other) const { return localInfo == other.localInfo; }
    bool operator==(const Profile& other) const
    {
        return name == other.name && directory == other.directory && localInfo == other.localInfo;
    }

    // text with every character found in characters replaced, left to right.
    // The file's directory and localInfo pass through fileComponent, which
    // keeps them single names inside the profile area.
    static GfString sanitizeName(const GfString& text, const GfString& characters, char replacement);
    static GfString fileComponent(const char* field, const char* text, const GfString& characters);

    GfString name;
    GfString directory;
    GfString localInfo;
};
