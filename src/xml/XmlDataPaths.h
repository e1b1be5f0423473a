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
//
// The files themselves are read at start-up by the file loader
// (loader/XmlFileLoader.h), which asks this object where they lie.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>
#include <mutex>

class XmlDataPaths {
public:
    // Ids of a project file's supportFileList children.
    enum SupportFileId : int { ColorFile = 2, FontFile = 3, IconFile = 4 };

    static XmlDataPaths* getInstance();

    XmlDataPaths();
    virtual ~XmlDataPaths();
    XmlDataPaths(const XmlDataPaths&) = delete;
    XmlDataPaths& operator=(const XmlDataPaths&) = delete;

    // The data directory is the root directory followed by "/user/".
    void setRootDirectory(const GfString& root);
    // Sets the data directory itself; a missing final "/" is added.
    void setDataDirectory(const GfString& directory);
    // "QELPanel/" by default; a missing final "/" is added.
    void setProjectDirectoryName(const GfString& name);
    GfString getDataDirectory() const;
    GfString getProjectDirectoryName() const;

    // The receiver of a project file's supportFileList: colorFile and
    // iconFile name the palette and icon files, relative to the project
    // directory; a name that leaves it is logged and taken as empty. Returns
    // true.
    bool setAttribute(int id, const char* value, const XmlAttributes* attributes);
    void clearSupportFileNames();
    GfString getPaletteFileName() const;
    GfString getIconFileName() const;

    virtual GfString getLocalFile() const;
    virtual GfString getPhalFile() const;
    virtual GfString getPasscodeFile() const;
    virtual GfString getDrawFile() const;
    virtual GfString getSystemFontFile() const;
    virtual GfString getProjectFontFile() const;
    virtual GfString getProfileFile() const;
    // The setup-page directory for a screen of width x height; it also
    // becomes the stored setup-page directory.
    virtual GfString getSetupPagePath(std::uint16_t width, std::uint16_t height);
    virtual GfString getSystemFontPath() const;
    virtual GfString getSystemImagePath() const;
    virtual GfString getSystemSoundPath() const;
    virtual GfString getSystemBorderPath() const;
    virtual GfString getSystemSliderPath() const;
    virtual GfString getSystemCursorPath() const;
    virtual GfString getProjectImagePath() const;
    virtual GfString getProjectFontPath() const;
    virtual GfString getProjectSoundPath() const;
    virtual GfString getProjectPath() const;
    // The setup pages' bitmaps: the stored setup-page directory + "images/";
    // before any setup-page load, the directory of the screen's own size.
    GfString getImagePath();
    // The screen size that the local settings gave, as the file loader last
    // read them: the size getImagePath follows before any setup-page load.
    void setScreenSize(std::uint16_t width, std::uint16_t height);

private:
    GfString dataPath(const char* tail) const;
    GfString projectPath(const char* tail) const;

    mutable std::mutex m_mutex;
    GfString m_dataDirectory;
    GfString m_projectDirectoryName;
    GfString m_setupPageDirectory;
    GfString m_paletteFileName;
    GfString m_iconFileName;
    // The settings' screen size as the last load saw it.
    std::uint16_t m_screenWidth = 0;
    std::uint16_t m_screenHeight = 0;
};
