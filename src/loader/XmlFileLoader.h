// Start-up loading: the application reads, once and on the main thread, the
// system files (local settings, passcodes, drawing resources, fonts), the
// setup pages and the user project, in that order. Each file goes to a fresh
// reader of its kind; what the readers make goes to the registries and to the
// targets (XmlLoadTargets: the panel's passcode store, page models, panel
// settings and external buttons). A file that cannot be opened is logged and
// the load goes on; only a missing project file or palette stops a project.
//
// Where the files lie is the data paths' business (xml/XmlDataPaths.h): the
// loader asks them for every directory and file name, and tells them the
// screen size that the local settings give.
#pragma once

#include "base/GfString.h"
#include "xml/XmlScale.h"

#include <atomic>

class LocalInfo;
class XmlDataPaths;
class XmlLoadTargets;
class XmlParser;

class XmlFileLoader {
public:
    static XmlFileLoader* getInstance();

    // Where the files lie, and the record whose safeMode and screen size the
    // loads follow (neither owned).
    XmlFileLoader(XmlDataPaths* paths, LocalInfo* settings);
    virtual ~XmlFileLoader();
    XmlFileLoader(const XmlFileLoader&) = delete;
    XmlFileLoader& operator=(const XmlFileLoader&) = delete;

    // Where the files lie.
    XmlDataPaths* paths() const { return m_paths; }
    // Not owned; null puts the neutral targets back (everything read is
    // dropped but the registries' share).
    void setTargets(XmlLoadTargets* targets);
    // Another record for the loads to follow (not owned).
    void setSettings(LocalInfo* settings);
    // True when the file could be opened, whatever its content. intact, when
    // given, tells whether the parser read it without an error (and the
    // caller logs the damage); else a damaged file is logged here.
    bool loadFile(const GfString& path, XmlParser& parser, bool* intact = nullptr);
    // loadFile for a settings file: taken only as far as a settings file
    // goes (settings/SettingsSource.h); a file refused is not loaded.
    bool loadSettingsFile(const GfString& path, XmlParser& parser, bool* intact = nullptr);
    // loadFile without the loader's tag counter: the file's tag count goes
    // to tags. Any thread.
    static bool readFile(const GfString& path, XmlParser& parser, bool* intact, long* tags);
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
    // How many threads read the page files of one loadPage: the loading
    // thread and readers - 1 helpers that read ahead of it (1: the loading
    // thread alone). At first the processor count, at most 4; below 1 is 1.
    void setPageReaders(int readers);
    int pageReaders() const { return m_pageReaders.load(); }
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

    XmlDataPaths* const m_paths;
    // Main thread only, but for the flags.
    std::atomic<XmlLoadTargets*> m_targets { nullptr };
    std::atomic<LocalInfo*> m_settings;
    std::atomic<bool> m_loadingSetupPages { false };
    std::atomic<int> m_setupScreenWidth { 0 };
    std::atomic<int> m_setupScreenHeight { 0 };
    std::atomic<int> m_pageReaders;
    long m_tagCounter = 0;
    long m_timingSeconds = 0;
    long m_timingMicroseconds = 0;
};
