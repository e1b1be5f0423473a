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
// Start-up loading: the application reads, once and on the main thread, the
// system files (local settings, passcodes, drawing resources, fonts), the
// setup pages and the user project, in that order. Each file goes to a fresh
// reader of its kind; what the readers make goes to the registries and to the
// targets (XmlLoadTargets: the panel's passcode store, page models, panel
// settings and external buttons). A file that cannot be opened is logged and
// the load goes on; only a missing project file or palette stops a project.
// The loading operations live in src/loader, above the readers.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlScale.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class LocalInfo;
class XmlLoadTargets;
class XmlParser;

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

    // Start-up loading (src/loader).
    //
    // Not owned; null puts the neutral targets back (everything read is
    // dropped but the registries' share).
    void setTargets(XmlLoadTargets* targets);
    // The record whose safeMode and screen size the loads follow; null for
    // LocalInfo::getInstance().
    void setSettings(LocalInfo* settings);
    // True when the file could be opened, whatever its content. intact, when
    // given, tells whether the parser read it without an error (and the
    // caller logs the damage); else a damaged file is logged here.
    bool loadFile(const GfString& path, XmlParser& parser, bool* intact = nullptr);
    // Every file is attempted; true when all of them opened.
    bool loadSystemFiles();
    bool loadFonts();
    // True when the setup project file and its palette were read.
    bool loadSetupPages();
    // False when the project directory, its project file or its palette is
    // missing; the pages are then not read.
    bool loadProjectFiles();
    // Reads every page file of the page-file list from directory; true.
    bool loadPage(const GfString& directory, GfFixed scaleW, GfFixed scaleH, int offsetX, int offsetY);
    void startTiming();
    void logTiming(const char* label);
    long tagCounter() const { return m_tagCounter; }
    bool isLoadingSetupPages() const { return m_loadingSetupPages.load(); }

    // The first screenWidth and screenHeight that a panelSetup section gave:
    // the size the setup pages were made for; 0 while unset.
    int setupScreenWidth() const { return m_setupScreenWidth.load(); }
    int setupScreenHeight() const { return m_setupScreenHeight.load(); }
    void noteSetupScreenSize(int id, const char* text);
    // Forgets them (a fresh start of the loads, in tests).
    void clearSetupScreenSize();

    // Keyboard and colour-picker pages of scaled setup pages grow less than
    // the screen: screen * 256 / (reference + (screen - reference) / 10).
    static GfFixed nonLinearScale(int screen, int reference);
    // Whether a page file of a scaled load is a keyboard or colour picker.
    static bool isNonLinearPage(const GfString& fileText);

private:
    XmlLoadTargets* targets() const;
    LocalInfo* settings() const;
    bool safeMode() const;
    void rememberScreenSize();
    void keepUnreadableLocalFile(const GfString& path);
    GfString dataPath(const char* tail) const;
    GfString projectPath(const char* tail) const;

    mutable std::mutex m_mutex;
    GfString m_dataDirectory;
    GfString m_projectDirectoryName;
    GfString m_setupPageDirectory;
    GfString m_paletteFileName;
    GfString m_iconFileName;

    // Start-up loading: main thread only, but for the flags.
    std::atomic<XmlLoadTargets*> m_targets { nullptr };
    std::atomic<LocalInfo*> m_settings { nullptr };
    std::atomic<bool> m_loadingSetupPages { false };
    std::atomic<int> m_setupScreenWidth { 0 };
    std::atomic<int> m_setupScreenHeight { 0 };
    // The settings' screen size as the last load saw it (under m_mutex).
    std::uint16_t m_screenWidth = 0;
    std::uint16_t m_screenHeight = 0;
    long m_tagCounter = 0;
    long m_timingSeconds = 0;
    long m_timingMicroseconds = 0;
};
