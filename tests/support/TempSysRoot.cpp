/*
 * Redirects system paths into a fresh mkdtemp directory and publishes it through P7_SYSROOT for
 * the object's lifetime. The constructor saves an earlier value and the destructor puts it back,
 * so nested roots must end in reverse order of creation.
 */
#include "support/TempSysRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempSysRoot::TempSysRoot()
{
    if (const char* prev = std::getenv("P7_SYSROOT")) {
        m_hadPrevious = true;
        m_previous = prev;
    }
    std::string tmpl = (fs::temp_directory_path() / "zev-sysroot-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("TempSysRoot: mkdtemp failed");
    m_root = tmpl;
    for (const char* d : { "/var/log", "/tmp", "/etc", "/proc", "/sys", "/dev", "/opt/qel", "/opt/tools" })
        fs::create_directories(m_root + d);
    setenv("P7_SYSROOT", m_root.c_str(), 1);
}

TempSysRoot::~TempSysRoot()
{
    if (m_hadPrevious)
        setenv("P7_SYSROOT", m_previous.c_str(), 1);
    else
        unsetenv("P7_SYSROOT");
    std::error_code ec;
    // With ec a failed removal is ignored; the throwing form would end the process from a
    // destructor.
    fs::remove_all(m_root, ec);
}

std::string TempSysRoot::path(std::string_view systemPath) const
{
    // Plain joining, so the leading slash is required: "etc/x" would name a sibling of the root
    // instead of something inside it.
    return m_root + std::string(systemPath);
}

void TempSysRoot::write(std::string_view systemPath, std::string_view content) const
{
    fs::path p = path(systemPath);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TempSysRoot::read(std::string_view systemPath) const
{
    std::ifstream in(path(systemPath), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempSysRoot::exists(std::string_view systemPath) const
{
    return fs::exists(path(systemPath));
}
