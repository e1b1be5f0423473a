#include "xml/XmlFileLoader.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"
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

GfString XmlFileLoader::getImagePath() const
{
    std::lock_guard lock(m_mutex);
    return m_setupPageDirectory + "images/";
}
