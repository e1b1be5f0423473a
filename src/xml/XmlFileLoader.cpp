#include "xml/XmlFileLoader.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "xml/PanelSetupId.h"
#include "xml/XmlFileName.h"
#include "xml/XmlParser.h"

namespace {

constexpr char c_DefaultRootDirectory[] = "/opt/qel";
constexpr char c_DefaultProjectDirectoryName[] = "QELPanel/";
constexpr char c_SystemGraphics[] = "__system/graphics/";

GfString withSlash(GfString directory)
{
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    return directory;
}

// Portrait screens name their setup pages height first.
bool sidewaysRotation()
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    int rotation = phal ? phal->getRotation() : 0;
    return rotation == 90 || rotation == 270;
}

} // namespace

XmlFileLoader* XmlFileLoader::getInstance()
{
    static XmlFileLoader* instance = new XmlFileLoader; // never deleted: paths are asked until the end
    return instance;
}

// Until the application says otherwise the directories are the panel's
// defaults under the system root, never relative to the working directory.
XmlFileLoader::XmlFileLoader()
    : m_dataDirectory(kvSysPath(c_DefaultRootDirectory) + "/user/")
    , m_projectDirectoryName(c_DefaultProjectDirectoryName)
{
    clearSupportFileNames();
}

XmlFileLoader::~XmlFileLoader() = default;

void XmlFileLoader::setRootDirectory(const GfString& root)
{
    setDataDirectory(root + "/user/");
}

void XmlFileLoader::setDataDirectory(const GfString& directory)
{
    GfString value = withSlash(directory);
    std::lock_guard lock(m_mutex);
    m_dataDirectory = std::move(value);
}

void XmlFileLoader::setProjectDirectoryName(const GfString& name)
{
    GfString value = withSlash(name);
    std::lock_guard lock(m_mutex);
    m_projectDirectoryName = std::move(value);
}

GfString XmlFileLoader::getDataDirectory() const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory;
}

GfString XmlFileLoader::getProjectDirectoryName() const
{
    std::lock_guard lock(m_mutex);
    return m_projectDirectoryName;
}

bool XmlFileLoader::setAttribute(int id, const char* value, const XmlAttributes*)
{
    GfString text = value ? value : "";
    if ((id == ColorFile || id == IconFile) && !xmlIsRelativeFileName(text)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlFileLoader::setAttribute File Error %s", text.c_str());
        text.clear();
    }
    std::lock_guard lock(m_mutex);
    if (id == ColorFile)
        m_paletteFileName = std::move(text);
    else if (id == IconFile)
        m_iconFileName = std::move(text);
    return true;
}

void XmlFileLoader::clearSupportFileNames()
{
    std::lock_guard lock(m_mutex);
    m_paletteFileName.clear();
    m_iconFileName.clear();
}

GfString XmlFileLoader::getPaletteFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_paletteFileName;
}

GfString XmlFileLoader::getIconFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_iconFileName;
}

GfString XmlFileLoader::dataPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + tail;
}

GfString XmlFileLoader::projectPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + m_projectDirectoryName + tail;
}

GfString XmlFileLoader::getLocalFile() const
{
    return dataPath("../local.leq");
}

GfString XmlFileLoader::getPhalFile() const
{
    return dataPath("../phal.leq");
}

GfString XmlFileLoader::getPasscodeFile() const
{
    return dataPath("../passcode.leq");
}

GfString XmlFileLoader::getDrawFile() const
{
    return dataPath(c_SystemGraphics) + "draw.leq";
}

GfString XmlFileLoader::getSystemFontFile() const
{
    return dataPath(c_SystemGraphics) + "fnt.leq";
}

GfString XmlFileLoader::getProjectFontFile() const
{
    return projectPath("fnt.leq");
}

GfString XmlFileLoader::getProfileFile() const
{
    return dataPath("../profile.leq");
}

GfString XmlFileLoader::getSetupPagePath(std::uint16_t width, std::uint16_t height)
{
    if (sidewaysRotation())
        std::swap(width, height);
    std::lock_guard lock(m_mutex);
    m_setupPageDirectory
        = m_dataDirectory + "__system/pages/res" + std::to_string(width) + "x" + std::to_string(height) + "/";
    return m_setupPageDirectory;
}

GfString XmlFileLoader::getSystemFontPath() const
{
    return dataPath(c_SystemGraphics) + "fonts/";
}

GfString XmlFileLoader::getSystemImagePath() const
{
    return dataPath(c_SystemGraphics) + "images/";
}

GfString XmlFileLoader::getSystemSoundPath() const
{
    return dataPath(c_SystemGraphics) + "sounds/";
}

GfString XmlFileLoader::getSystemBorderPath() const
{
    return dataPath(c_SystemGraphics) + "borders/";
}

GfString XmlFileLoader::getSystemSliderPath() const
{
    return dataPath(c_SystemGraphics) + "sliders/";
}

GfString XmlFileLoader::getSystemCursorPath() const
{
    return dataPath(c_SystemGraphics) + "cursors/";
}

GfString XmlFileLoader::getProjectImagePath() const
{
    return projectPath("images/");
}

GfString XmlFileLoader::getProjectFontPath() const
{
    return projectPath("fonts/");
}

GfString XmlFileLoader::getProjectSoundPath() const
{
    return projectPath("sounds/");
}

GfString XmlFileLoader::getProjectPath() const
{
    return projectPath("");
}

GfString XmlFileLoader::getImagePath()
{
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_setupPageDirectory.empty())
            return m_setupPageDirectory + "images/";
        width = m_screenWidth;
        height = m_screenHeight;
    }
    return getSetupPagePath(width, height) + "images/";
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
