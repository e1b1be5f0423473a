/*
 * Reads the user project in dependency order: the project file and the palette must open, the
 * icons, table and external buttons may fail, and the pages come last. The page-file list is a
 * shared singleton, emptied before the reads and walked by loadPage after them. The first thing
 * that cannot be opened is kept in a string, which then decides between reading on and one error
 * line.
 */
#include "loader/XmlFileLoader.h"

#include "base/Logger.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/kvDir.h"
#include "loader/XmlExternalParser.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPanelSizeTap.h"
#include "loader/XmlProjectParser.h"
#include "resources/PageFileList.h"
#include "resources/XmlIconParser.h"
#include "resources/XmlPaletteParser.h"
#include "resources/XmlTableParser.h"
#include "xml/XmlDataPaths.h"

bool XmlFileLoader::loadProjectFiles()
{
    XmlLoadTargets* to = targets();
    XmlPanelSizeTap panel(this, to->projectPanel());
    XmlProjectParser projectReader(c_FixedOne, c_FixedOne, &panel);
    XmlPaletteParser paletteReader;
    XmlIconParser iconReader;
    XmlTableParser tableReader;
    XmlExternalParser externalReader(to->externalButtons());
    const GfImageCacheManager::FileCheckBatch fileChecks;
    startTiming();

    const GfString directory = m_paths->getProjectPath();
    KvDirHandle handle;
    bool exists = kvDirOpen(directory.c_str(), &handle) == 0;
    if (exists)
        kvDirClose(&handle);
    else
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error, "Project Directory doesn't exist or cannot be opened");
    // Emptied even when the directory is missing, so that entries of an earlier load, such as the
    // setup pages, do not stay listed.
    PageFileList::getInstance()->clear();

    bool result = false;
    // What stopped the project, named at a level a panel logs by default: the
    // panel then shows its setup pages in place of the project.
    GfString missing;
    // Ends at the first failure, so the palette is not tried without the project file. A damaged
    // file that opens still counts as loaded.
    if (!exists)
        missing = directory;
    else if (!loadFile(directory + "prj.leq", projectReader))
        missing = directory + "prj.leq";
    else if (!loadFile(directory + m_paths->getPaletteFileName(), paletteReader))
        missing = directory + m_paths->getPaletteFileName();
    if (missing.empty()) {
        // These three results are dropped; as loadPage returns true, the result is true once the
        // project file and palette have opened.
        loadFile(directory + m_paths->getIconFileName(), iconReader);
        loadFile(directory + "table.leq", tableReader);
        loadFile(directory + "external.leq", externalReader);
        result = loadPage(directory, c_FixedOne, c_FixedOne, 0, 0);
    } else {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error,
            "XmlFileLoader::loadProjectFiles the project is not loaded: cannot open %s; the panel shows its setup "
            "pages instead",
            missing.c_str());
    }
    logTiming("END ProjectFiles");
    return result;
}
