// A home directory of the test's own, empty, for one zev run: HOME points at
// it and none of the variables that move the libraries' caches elsewhere is
// set, so what a library keeps in $HOME/.cache would land in it. Everything
// comes back as it was when the object goes.
#pragma once

#include "support/TempSysRoot.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EmptyHome {
public:
    EmptyHome(const TempSysRoot& root, const std::string& systemPath)
        : m_path(root.path(systemPath))
    {
        std::filesystem::create_directories(m_path);
        for (const char* name : { "HOME", "XDG_CACHE_HOME", "GST_REGISTRY", "MESA_SHADER_CACHE_DIR",
                 "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", m_path.c_str(), 1);
    }
    ~EmptyHome()
    {
        for (const auto& [name, value] : m_saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    EmptyHome(const EmptyHome&) = delete;
    EmptyHome& operator=(const EmptyHome&) = delete;

    // Every file and directory in it, relative to it.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path))
            found.push_back(std::filesystem::relative(entry.path(), m_path).string());
        return found;
    }

private:
    std::string m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
