#include "loader/XmlFileLoader.h"

#include "base/Logger.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPanelParser.h"
#include "loader/XmlSetupScreen.h"
#include "resources/PageFileList.h"

#include <set>

bool XmlFileLoader::loadPage(const GfString& directory, GfFixed scaleW, GfFixed scaleH, int offsetX, int offsetY)
{
    XmlPanelParser reader(scaleW, scaleH, offsetX, offsetY, targets()->pageFactory());
    const bool scaled = scaleW != c_FixedOne || scaleH != c_FixedOne;
    GfFixed nlW = c_FixedOne;
    GfFixed nlH = c_FixedOne;
    PageFileList* pages = PageFileList::getInstance();
    // A file the list names again is read once: it would only make the same
    // page again, and a project that repeats one entry thousands of times
    // held the first page back for seconds.
    std::set<GfString> read;
    std::size_t repeated = 0;
    // The size is asked afresh at every step.
    for (std::size_t i = 0; i < pages->count(); ++i) {
        const GfString file = pages->getPageFile(i);
        if (!read.insert(file).second) {
            ++repeated;
            continue;
        }
        const bool special = scaled && isNonLinearPage(file);
        if (special) {
            if (nlW == c_FixedOne || nlH == c_FixedOne) {
                const XmlSetupScreen screen = XmlSetupScreen::of(*settings());
                if (nlW == c_FixedOne)
                    nlW = nonLinearScale(screen.width, screen.referenceWidth);
                if (nlH == c_FixedOne)
                    nlH = nonLinearScale(screen.height, screen.referenceHeight);
            }
            Logger::Instance()->Log(LogCat::Xml, LogLevel::Info,
                "XmlFileLoader::loadPage Non-Linear scaling for page <%s>: width[%ld], height[%ld]", file.c_str(),
                static_cast<long>(nlW), static_cast<long>(nlH));
            reader.m_xScale = nlW;
            reader.m_yScale = nlH;
            reader.m_centerPopups = 1;
        }
        loadFile(directory + file, reader);
        if (special) {
            reader.m_xScale = scaleW;
            reader.m_yScale = scaleH;
            reader.m_centerPopups = 0;
        }
    }
    if (repeated)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn,
            "XmlFileLoader::loadPage %zu page entries name a file already read; each file is "
            "read once",
            repeated);
    return true;
}
