#include "xml/XmlFileLoader.h"

#include "kv/kvSysRoot.h"

namespace {

constexpr char c_DefaultRootDirectory[] = "/opt/qel";
constexpr char c_DefaultProjectDirectoryName[] = "QELPanel/";
constexpr char c_SystemGraphics[] = "__system/graphics/";

XmlString withSlash(XmlString directory)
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
    : m_dataDirectory(kvSysPath(c_DefaultRootDirectory) + "/user/"),
      m_projectDirectoryName(c_DefaultProjectDirectoryName)
{
    clearSupportFileNames();
}

XmlFileLoader::~XmlFileLoader() = default;

void XmlFileLoader::setRootDirectory(const XmlString& root)
{
    setDataDirectory(root + "/user/");
}

void XmlFileLoader::setDataDirectory(const XmlString& directory)
{
    XmlString value = withSlash(directory);
    std::lock_guard lock(m_mutex);
    m_dataDirectory = std::move(value);
}

void XmlFileLoader::setProjectDirectoryName(const XmlString& name)
{
    XmlString value = withSlash(name);
    std::lock_guard lock(m_mutex);
    m_projectDirectoryName = std::move(value);
}

XmlString XmlFileLoader::getDataDirectory() const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory;
}

XmlString XmlFileLoader::getProjectDirectoryName() const
{
    std::lock_guard lock(m_mutex);
    return m_projectDirectoryName;
}

bool XmlFileLoader::setAttribute(int id, const char* value, const XmlAttributes*)
{
    XmlString text = value ? value : "";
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

XmlString XmlFileLoader::getPaletteFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_paletteFileName;
}

XmlString XmlFileLoader::getIconFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_iconFileName;
}

XmlString XmlFileLoader::dataPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + tail;
}

XmlString XmlFileLoader::projectPath(const char* tail) const
{
    std::lock_guard lock(m_mutex);
    return m_dataDirectory + m_projectDirectoryName + tail;
}

XmlString XmlFileLoader::getLocalFile() const
{
    return dataPath("../local.leq");
}

XmlString XmlFileLoader::getPhalFile() const
{
    return dataPath("../phal.leq");
}

XmlString XmlFileLoader::getPasscodeFile() const
{
    return dataPath("../passcode.leq");
}

XmlString XmlFileLoader::getDrawFile() const
{
    return dataPath(c_SystemGraphics) + "draw.leq";
}

XmlString XmlFileLoader::getSystemFontFile() const
{
    return dataPath(c_SystemGraphics) + "fnt.leq";
}

XmlString XmlFileLoader::getProjectFontFile() const
{
    return projectPath("fnt.leq");
}

XmlString XmlFileLoader::getProfileFile() const
{
    return dataPath("../profile.leq");
}

XmlString XmlFileLoader::getSetupPagePath(std::uint16_t width, std::uint16_t height)
{
    std::lock_guard lock(m_mutex);
    m_setupPageDirectory =
        m_dataDirectory + "__system/pages/res" + std::to_string(width) + "x" + std::to_string(height) + "/";
    return m_setupPageDirectory;
}

XmlString XmlFileLoader::getSystemFontPath() const
{
    return dataPath(c_SystemGraphics) + "fonts/";
}

XmlString XmlFileLoader::getSystemImagePath() const
{
    return dataPath(c_SystemGraphics) + "images/";
}

XmlString XmlFileLoader::getSystemSoundPath() const
{
    return dataPath(c_SystemGraphics) + "sounds/";
}

XmlString XmlFileLoader::getSystemBorderPath() const
{
    return dataPath(c_SystemGraphics) + "borders/";
}

XmlString XmlFileLoader::getSystemSliderPath() const
{
    return dataPath(c_SystemGraphics) + "sliders/";
}

XmlString XmlFileLoader::getSystemCursorPath() const
{
    return dataPath(c_SystemGraphics) + "cursors/";
}

XmlString XmlFileLoader::getProjectImagePath() const
{
    return projectPath("images/");
}

XmlString XmlFileLoader::getProjectFontPath() const
{
    return projectPath("fonts/");
}

XmlString XmlFileLoader::getProjectSoundPath() const
{
    return projectPath("sounds/");
}

XmlString XmlFileLoader::getProjectPath() const
{
    return projectPath("");
}

XmlString XmlFileLoader::getImagePath() const
{
    std::lock_guard lock(m_mutex);
    return m_setupPageDirectory + "images/";
}
