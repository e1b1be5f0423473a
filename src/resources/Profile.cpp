/*
 * Derives a profile's directory and settings file from its name, or takes them from a file's
 * elements, and writes all three fields back. Both routes replace characters through sanitizeName;
 * texts from a file go through fileComponent, which also catches dot names and logs what it
 * changed.
 */
#include "resources/Profile.h"

#include "base/Logger.h"
#include "xml/XmlWriter.h"

const XmlTag Profile::c_Table[] = {
    { "profileList", ProfileList },
    { "active", Active },
    { "profile", Record },
    { "name", Name },
    { "directory", Directory },
    { "localInfo", LocalInfo },
    { "", 0 },
};

const GfString Profile::illegalCharacters(" \"`=[]\\;,/~!@#$%^&*+{}|<>?\n\r().");

Profile::Profile(const GfString& profileName)
    : name(profileName)
{
    // Only the copy is lowered, and only A to Z: "My Room" keeps its name but gets the directory
    // "my_room" and the settings file "my_room.local.leq".
    GfString lower = profileName;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    directory = sanitizeName(lower, illegalCharacters, '_');
    // Added after the replacement, since "." is an illegal character and the suffix would lose its
    // dots.
    localInfo = directory + c_LocalInfoSuffix;
}

Profile::~Profile() = default;

bool Profile::setAttribute(int id, const char* value, const XmlAttributes*)
{
    const char* text = value ? value : "";
    // localInfo is checked for slashes and backslashes only, because the full set would turn the
    // dots of its suffix into "_".
    if (id == Name)
        name = text;
    else if (id == Directory)
        directory = fileComponent("directory", text, illegalCharacters);
    else if (id == LocalInfo)
        localInfo = fileComponent("localInfo", text, "/\\");
    return true;
}

// The directory and settings file of a profile are names inside the profile
// area; a file that names a path ("../..", "/etc") must not lead the panel
// out of it. Derived names never hold these characters, so they pass as they
// are.
GfString Profile::fileComponent(const char* field, const char* text, const GfString& characters)
{
    GfString safe = sanitizeName(text, characters, '_');
    // Dots pass the localInfo check, so these two names are caught here; in a directory they have
    // already become "_" and "__".
    if (safe == "." || safe == "..")
        safe = "_";
    if (safe != text)
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn,
            "Profile::setAttribute %s [%s] is no plain name, using [%s]", field, text, safe.c_str());
    return safe;
}

bool Profile::writeXml(XmlWriter& writer) const
{
    writer.sectionStart(c_Table, "profile");
    writer.writeString(Name, name);
    writer.writeString(Directory, directory);
    writer.writeString(LocalInfo, localInfo);
    writer.sectionEnd(c_Table, "profile");
    return true;
}

GfString Profile::sanitizeName(const GfString& text, const GfString& characters, char replacement)
{
    GfString out = text;
    for (char& c : out) {
        if (characters.find(c) != GfString::npos)
            c = replacement;
    }
    return out;
}
