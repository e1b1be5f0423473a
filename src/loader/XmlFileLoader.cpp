#include "loader/XmlFileLoader.h"

#include "settings/LocalInfo.h"
#include "xml/PanelSetupId.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

// The i.MX boards have up to four cores.
constexpr int c_MostPageReaders = 4;

int defaultPageReaders()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, c_MostPageReaders);
}

} // namespace

XmlFileLoader* XmlFileLoader::getInstance()
{
    // Never deleted: its flags are asked until the end.
    static XmlFileLoader* instance = new XmlFileLoader(XmlDataPaths::getInstance(), LocalInfo::getInstance());
    return instance;
}

XmlFileLoader::XmlFileLoader(XmlDataPaths* paths, LocalInfo* settings)
    : m_paths(paths)
    , m_settings(settings)
    , m_pageReaders(defaultPageReaders())
{
}

XmlFileLoader::~XmlFileLoader() = default;

void XmlFileLoader::setPageReaders(int readers)
{
    m_pageReaders.store(std::max(readers, 1));
}

void XmlFileLoader::setSettings(LocalInfo* settings)
{
    m_settings.store(settings);
}

// Only the first size counts: the setup project's, read before any user
// project.
void XmlFileLoader::noteSetupScreenSize(int id, const char* text)
{
    std::atomic<int>* first = id == PanelSetupId::ScreenWidth ? &m_setupScreenWidth
        : id == PanelSetupId::ScreenHeight                    ? &m_setupScreenHeight
                                                              : nullptr;
    if (!first || !text)
        return;
    int expected = 0;
    first->compare_exchange_strong(expected, static_cast<int>(XmlParser::toUnsigned(text) & 0xFFFFu));
}

void XmlFileLoader::clearSetupScreenSize()
{
    m_setupScreenWidth.store(0);
    m_setupScreenHeight.store(0);
}

GfFixed XmlFileLoader::nonLinearScale(int screen, int reference)
{
    int divisor = reference + (screen - reference) / 10;
    // Only a screen a tenth the reference's size or less gets here.
    if (divisor <= 0)
        return c_FixedOne;
    return static_cast<GfFixed>(static_cast<std::int64_t>(screen) * c_FixedOne / divisor);
}

bool XmlFileLoader::isNonLinearPage(const GfString& fileText)
{
    return fileText.find("__key") != GfString::npos || fileText.find("__colorPicker") != GfString::npos;
}
