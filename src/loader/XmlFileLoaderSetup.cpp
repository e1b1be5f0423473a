/*
 * Loads the setup pages made for the screen's size or, where that directory is missing, the
 * reference pages scaled to the screen. The choice fixes one directory and two scales, which the
 * project reader, the centring offsets and loadPage then share. The project file has to be read
 * before the offsets are worked out, since these use the setup size noted by the loader. The flag
 * for a running setup load is raised on entry and lowered at the end, whether or not pages were
 * found.
 */
#include "loader/XmlFileLoader.h"

#include "base/Logger.h"
#include "kv/kvDir.h"
#include "loader/XmlExternalParser.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPanelSizeTap.h"
#include "loader/XmlProjectParser.h"
#include "loader/XmlSetupScreen.h"
#include "resources/PageFileList.h"
#include "resources/XmlPaletteParser.h"
#include "settings/LocalInfo.h"
#include "xml/XmlDataPaths.h"

namespace {

// Tests by opening and closing at once, so a directory that exists but may not be opened counts as
// missing.
bool directoryExists(const GfString& directory)
{
    KvDirHandle handle;
    if (kvDirOpen(directory.c_str(), &handle) != 0)
        return false;
    kvDirClose(&handle);
    return true;
}

} // namespace

bool XmlFileLoader::loadSetupPages()
{
    Logger* log = Logger::Instance();
    m_loadingSetupPages.store(true);
    startTiming();
    PageFileList::getInstance()->clear();
    // The data paths must know the current screen size before they are asked for a setup directory
    // below.
    rememberScreenSize();
    const int screenWidth = settings()->get(&LocalRecord::screenWidth);
    const int screenHeight = settings()->get(&LocalRecord::screenHeight);
    // Width and height in the current rotation, the reference size too.
    const XmlSetupScreen screen = XmlSetupScreen::of(*settings());

    GfString directory = m_paths->getSetupPagePath(screenWidth, screenHeight);
    GfFixed scaleW = c_FixedOne;
    GfFixed scaleH = c_FixedOne;
    bool load = directoryExists(directory);
    if (load) {
        log->Log(LogCat::Xml, LogLevel::Info, "Loading Setup Pages %s", directory.c_str());
    } else {
        log->Log(LogCat::Xml, LogLevel::Error,
            "Setup Pages Directory [%s] doesn't exist or cannot be opened; checking for reference pages...",
            directory.c_str());
        // A screen of 0 has nothing to scale to, and the missing directory may
        // have been the reference one itself.
        bool isReference = screen.width == screen.referenceWidth && screen.height == screen.referenceHeight;
        // The reference sizes are the divisors of the scales below, so both must be above 0.
        if (screen.scaling && screenWidth != 0 && screenHeight != 0 && !isReference && screen.referenceWidth > 0
            && screen.referenceHeight > 0) {
            // getSetupPagePath turns the size to the rotation itself.
            directory = screen.sideways ? m_paths->getSetupPagePath(screen.referenceHeight, screen.referenceWidth)
                                        : m_paths->getSetupPagePath(screen.referenceWidth, screen.referenceHeight);
            if (directoryExists(directory)) {
                // Multiplying first keeps the fraction that an integer division would drop: a
                // width of 1200 on a reference of 800 gives one and a half times c_FixedOne.
                scaleW = screen.width * c_FixedOne / screen.referenceWidth;
                scaleH = screen.height * c_FixedOne / screen.referenceHeight;
                log->Log(LogCat::Xml, LogLevel::Info,
                    "Reference Setup Pages [%s] found!! generating with scale w[%lu] h[%lu]...", directory.c_str(),
                    static_cast<unsigned long>(scaleW), static_cast<unsigned long>(scaleH));
                load = true;
            } else {
                log->Log(LogCat::Xml, LogLevel::Error,
                    "Reference Setup Pages Directory [%s] doesn't exist or cannot be opened", directory.c_str());
            }
        }
    }

    XmlLoadTargets* to = targets();
    XmlPaletteParser paletteReader;
    XmlExternalParser externalReader(to->externalButtons());
    XmlPanelSizeTap panel(this, to->projectPanel());
    XmlProjectParser projectReader(scaleW, scaleH, &panel);
    if (load) {
        // The palette is tried after the project file has opened, and a failure of either drops
        // the pages. The external buttons are optional, so their result is ignored.
        load = loadFile(directory + "prj.leq", projectReader)
            && loadFile(directory + m_paths->getPaletteFileName(), paletteReader);
        if (load)
            loadFile(directory + "external.leq", externalReader);
    }

    // Reference pages are scaled to the screen; centring them by their
    // unscaled size would push them off it.
    int offsetX = (screen.width - scaleByFixed(setupScreenWidth(), scaleW)) / 2;
    // Half of what the scaled pages leave free: a screen height of 600 and a setup height of 480
    // at scale one give 60. Pages larger than the screen give a negative offset.
    int offsetY = (screen.height - scaleByFixed(setupScreenHeight(), scaleH)) / 2;
    log->Print("XmlFileLoader::loadSystemFile() Setup Page Offset (x=%d, y=%d). iScreenWidth=%d, iScreenHeight=%d",
        offsetX, offsetY, screen.width, screen.height);
    if (load)
        load = loadPage(directory, scaleW, scaleH, offsetX, offsetY);
    logTiming("END SetupFiles");
    m_loadingSetupPages.store(false);
    return load;
}
