/*
 * Loads the files that the later loads build on: local settings, passcodes, drawing resources and
 * fonts. The local settings come first, because the screen size and safe mode are taken from the
 * settings record right after. Safe mode leaves out the drawing file and the user's fonts but
 * still reads the system fonts. The small accessors here give the loads their targets and their
 * record.
 */
#include "loader/XmlFileLoader.h"

#include "base/Logger.h"
#include "loader/XmlLoadTargets.h"
#include "resources/FontList.h"
#include "resources/XmlDrawParser.h"
#include "resources/XmlFontParser.h"
#include "settings/LocalInfo.h"
#include "settings/SettingsFile.h"
#include "settings/XmlLocalParser.h"
#include "settings/XmlPasscodeParser.h"
#include "xml/XmlDataPaths.h"

#include <cstdint>

namespace {

// Built at the first call and shared from then on; each of its answers is null, so callers must
// cope with null receivers.
XmlLoadTargets* neutralTargets()
{
    static XmlLoadTargets targets;
    return &targets;
}

} // namespace

void XmlFileLoader::setTargets(XmlLoadTargets* targets)
{
    m_targets.store(targets);
}

// Null is replaced here at each call, not when it is stored, so callers need not check the
// pointer.
XmlLoadTargets* XmlFileLoader::targets() const
{
    XmlLoadTargets* targets = m_targets.load();
    return targets ? targets : neutralTargets();
}

LocalInfo* XmlFileLoader::settings() const
{
    return m_settings.load();
}

bool XmlFileLoader::safeMode() const
{
    return settings()->get(&LocalRecord::safeMode) != 0;
}

// The setup-page directory before any setup-page load follows the screen
// that the local settings name.
void XmlFileLoader::rememberScreenSize()
{
    LocalInfo* record = settings();
    std::uint16_t width = record->get(&LocalRecord::screenWidth);
    std::uint16_t height = record->get(&LocalRecord::screenHeight);
    m_paths->setScreenSize(width, height);
}

bool XmlFileLoader::loadSystemFiles()
{
    startTiming();
    m_paths->clearSupportFileNames();
    XmlLocalParser localReader(settings());
    XmlPasscodeParser passcodeReader(targets()->passcode());
    const GfString localFile = m_paths->getLocalFile();
    bool intact = true;
    // Because intact is passed, loadSettingsFile does not log the damage; keepUnreadableLocalFile
    // does. A file that opens and parses without its section is treated as damaged too, while one
    // that does not open leaves nothing to keep.
    bool result = loadSettingsFile(localFile, localReader, &intact);
    if (result && (!intact || !localReader.sectionRead()))
        keepUnreadableLocalFile(localFile);
    // The earlier result stands last in the && here and below; put first, one failure would skip
    // the remaining loads.
    result = loadSettingsFile(m_paths->getPasscodeFile(), passcodeReader) && result;
    rememberScreenSize();
    if (safeMode()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "-- IN SAFE MODE, BYPASSING GRAPHICS FILES... --");
    } else {
        XmlDrawParser drawReader;
        result = loadFile(m_paths->getDrawFile(), drawReader) && result;
    }
    result = loadFonts() && result;
    logTiming("END SystemFiles");
    return result;
}

// A damaged settings file would be overwritten by the first save of the
// defaults, and with it the device number and the master's settings: its
// bytes are kept beside it for whoever mends the panel.
void XmlFileLoader::keepUnreadableLocalFile(const GfString& path)
{
    settings()->setFileUnreadable(true);
    const bool kept = SettingsFile::keepDamaged(path);
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Error,
        "XmlFileLoader::loadSystemFiles the local settings file %s could not be read; starting on "
        "defaults, %s",
        path.c_str(), kept ? "the damaged file is kept as local.leq.bad" : "no copy could be kept");
}

bool XmlFileLoader::loadFonts()
{
    // One reader serves both files, so the system flag has to be set before each load.
    XmlFontParser reader;
    reader.setSystemFlag(1);
    bool result = loadFile(m_paths->getSystemFontFile(), reader);
    if (safeMode()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "-- IN SAFE MODE, BYPASSING USER FONT FILES... --");
    } else {
        reader.setSystemFlag(0);
        result = loadFile(m_paths->getProjectFontFile(), reader) && result;
    }
    // Runs after the last font file, and also when a file failed to open.
    FontList::getInstance()->realize();
    return result;
}
