#include "xml/XmlDataPaths.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "xml/XmlFileName.h"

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
    PHAL* phal = PHALKeeper::getInstance()->phal();
    int rotation = phal ? phal->getRotation() : 0;
    return rotation == 90 || rotation == 270;
}

} // namespace

XmlDataPaths* XmlDataPaths::getInstance()
{
    static XmlDataPaths* instance = new XmlDataPaths; // never deleted: paths are asked until the end
    return instance;
}

// Until the application says otherwise the directories are the panel's
// defaults under the system root, never relative to the working directory.
XmlDataPaths::XmlDataPaths()
    : m_dataDirectory(kvSysPath(c_DefaultRootDirectory) + "/user/")
    , m_projectDirectoryName(c_DefaultProjectDirectoryName)
{
    clearSupportFileNames();
}

XmlDataPaths::~XmlDataPaths() = default;

void XmlDataPaths::setRootDirectory(const GfString& root)
{
    setDataDirectory(root + "/user/");
}

void XmlDataPaths::setDataDirectory(const GfString& directory)
{
    GfString value = withSlash(directory);
    std::lock_guard lock(m_mutex);
    m_dataDirectory = std::move(value);
}

void XmlDataPaths::setProjectDirectoryName(const GfString& name)
{
    GfString value = withSlash(name);
    std::lock_guard lock(m_mutex);
    m_projectDirectoryName = std::move(value);
}

GfString XmlDataPaths::getDataDirectory() const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory;
}

GfString XmlDataPaths::getProjectDirectoryName() const
{
    std::lock_guard lock(m_mutex);
    return m_projectDirectoryName;
}

bool XmlDataPaths::setAttribute(int id, const char* value, const XmlAttributes*)
{
    GfString text = value ? value : "";
    if ((id == ColorFile || id == IconFile) && !xmlIsRelativeFileName(text)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlDataPaths::setAttribute File Error %s", text.c_str());
        text.clear();
    }
    std::lock_guard lock(m_mutex);
    if (id == ColorFile)
        m_paletteFileName = std::move(text);
    else if (id == IconFile)
        m_iconFileName = std::move(text);
    return true;
}

void XmlDataPaths::clearSupportFileNames()
{
    std::lock_guard lock(m_mutex);
    m_paletteFileName.clear();
    m_iconFileName.clear();
}

GfString XmlDataPaths::getPaletteFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_paletteFileName;
}

GfString XmlDataPaths::getIconFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_iconFileName;
}

GfString XmlDataPaths::dataPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + tail;
}

GfString XmlDataPaths::projectPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + m_projectDirectoryName + tail;
}

GfString XmlDataPaths::getLocalFile() const
{
    return dataPath("../local.leq");
}

GfString XmlDataPaths::getPhalFile() const
{
    return dataPath("../phal.leq");
}

GfString XmlDataPaths::getPasscodeFile() const
{
    return dataPath("../passcode.leq");
}

GfString XmlDataPaths::getDrawFile() const
{
    return dataPath(c_SystemGraphics) + "draw.leq";
}

GfString XmlDataPaths::getSystemFontFile() const
{
    return dataPath(c_SystemGraphics) + "fnt.leq";
}

GfString XmlDataPaths::getProjectFontFile() const
{
    return projectPath("fnt.leq");
}

GfString XmlDataPaths::getProfileFile() const
{
    return dataPath("../profile.leq");
}

GfString XmlDataPaths::getSetupPagePath(std::uint16_t width, std::uint16_t height)
{
    if (sidewaysRotation())
        std::swap(width, height);
    std::lock_guard lock(m_mutex);
    m_setupPageDirectory
        = m_dataDirectory + "__system/pages/res" + std::to_string(width) + "x" + std::to_string(height) + "/";
    return m_setupPageDirectory;
}

GfString XmlDataPaths::getSystemFontPath() const
{
    return dataPath(c_SystemGraphics) + "fonts/";
}

GfString XmlDataPaths::getSystemImagePath() const
{
    return dataPath(c_SystemGraphics) + "images/";
}

GfString XmlDataPaths::getSystemSoundPath() const
{
    return dataPath(c_SystemGraphics) + "sounds/";
}

GfString XmlDataPaths::getSystemBorderPath() const
{
    return dataPath(c_SystemGraphics) + "borders/";
}

GfString XmlDataPaths::getSystemSliderPath() const
{
    return dataPath(c_SystemGraphics) + "sliders/";
}

GfString XmlDataPaths::getSystemCursorPath() const
{
    return dataPath(c_SystemGraphics) + "cursors/";
}

GfString XmlDataPaths::getProjectImagePath() const
{
    return projectPath("images/");
}

GfString XmlDataPaths::getProjectFontPath() const
{
    return projectPath("fonts/");
}

GfString XmlDataPaths::getProjectSoundPath() const
{
    return projectPath("sounds/");
}

GfString XmlDataPaths::getProjectPath() const
{
    return projectPath("");
}

GfString XmlDataPaths::getImagePath()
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

void XmlDataPaths::setScreenSize(std::uint16_t width, std::uint16_t height)
{
    std::lock_guard lock(m_mutex);
    m_screenWidth = width;
    m_screenHeight = height;
}
