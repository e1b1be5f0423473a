// The one object that knows where every data file of the panel lies: the
// data directory, the project directory inside it, the setup-page directory
// and the support file names that a project file names. Fonts, images,
// sounds, borders, sliders, cursors and settings files are opened under the
// directories it reports, from many threads and long after start-up.
//
// Every path is built anew and returned by value, so a caller never holds a
// reference into a buffer that another thread is rewriting. The directories
// are set by the application's initialisation (and the setup-page directory
// by the setup-page load); a small lock keeps a reader from seeing a text
// half-written.
#pragma once

#include "xml/XmlAttributes.h"
#include "xml/XmlString.h"

#include <cstdint>
#include <mutex>

class XmlFileLoader {
public:
    // Ids of a project file's supportFileList children.
    enum SupportFileId : int { ColorFile = 2, FontFile = 3, IconFile = 4 };

    static XmlFileLoader* getInstance();

    XmlFileLoader();
    virtual ~XmlFileLoader();
    XmlFileLoader(const XmlFileLoader&) = delete;
    XmlFileLoader& operator=(const XmlFileLoader&) = delete;

    // The data directory is the root directory followed by "/user/".
    void setRootDirectory(const XmlString& root);
    // Sets the data directory itself; a missing final "/" is added.
    void setDataDirectory(const XmlString& directory);
    // "QELPanel/" by default; a missing final "/" is added.
    void setProjectDirectoryName(const XmlString& name);
    XmlString getDataDirectory() const;
    XmlString getProjectDirectoryName() const;

    // The receiver of a project file's supportFileList: colorFile and
    // iconFile name the palette and icon files. Returns true.
    bool setAttribute(int id, const char* value, const XmlAttributes* attributes);
    void clearSupportFileNames();
    XmlString getPaletteFileName() const;
    XmlString getIconFileName() const;

    virtual XmlString getLocalFile() const;
    virtual XmlString getPhalFile() const;
    virtual XmlString getPasscodeFile() const;
    virtual XmlString getDrawFile() const;
    virtual XmlString getSystemFontFile() const;
    virtual XmlString getProjectFontFile() const;
    virtual XmlString getProfileFile() const;
    // The setup-page directory for a screen of width x height; it also
    // becomes the stored setup-page directory.
    virtual XmlString getSetupPagePath(std::uint16_t width, std::uint16_t height);
    virtual XmlString getSystemFontPath() const;
    virtual XmlString getSystemImagePath() const;
    virtual XmlString getSystemSoundPath() const;
    virtual XmlString getSystemBorderPath() const;
    virtual XmlString getSystemSliderPath() const;
    virtual XmlString getSystemCursorPath() const;
    virtual XmlString getProjectImagePath() const;
    virtual XmlString getProjectFontPath() const;
    virtual XmlString getProjectSoundPath() const;
    virtual XmlString getProjectPath() const;
    // The setup pages' bitmaps: the stored setup-page directory + "images/".
    XmlString getImagePath() const;

private:
    XmlString dataPath(const char* tail) const;
    XmlString projectPath(const char* tail) const;

    mutable std::mutex m_mutex;
    XmlString m_dataDirectory;
    XmlString m_projectDirectoryName;
    XmlString m_setupPageDirectory;
    XmlString m_paletteFileName;
    XmlString m_iconFileName;
};
