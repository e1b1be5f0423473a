#include "input/KeyboardLayout.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"

#include <utility>

namespace {

struct LayoutRow {
    uint16_t code;
    const char* name;
    const char* file;
};

constexpr LayoutRow c_layouts[] = {
    { 0, "US", "us.map" },
    { 1, "UK", "uk.map" },
    { 2, "Swiss", "fr_CH-latin1.map" },
    { 3, "German", "gr.map" },
    { 4, "French", "fr.map" },
    { 5, "Italian", "it.map" },
    { 6, "Spanish", "es.map" },
};

} // namespace

KeyboardLayout* KeyboardLayout::getInstance()
{
    // Lives as long as the process: handlers on any thread may still ask.
    static KeyboardLayout* instance = new KeyboardLayout();
    return instance;
}

KeyboardLayout::KeyboardLayout()
{
    for (const LayoutRow& row : c_layouts)
        m_names[row.code] = row.name;
}

std::string KeyboardLayout::fileOf(unsigned code)
{
    for (const LayoutRow& row : c_layouts)
        if (row.code == code)
            return row.file;
    return {};
}

int KeyboardLayout::programLoader(const std::string& path)
{
    return KvSystemCallProxyInterface::getInstance()->loadkeys(path.c_str());
}

void KeyboardLayout::set(unsigned code)
{
    const uint16_t chosen = static_cast<uint16_t>(code < c_MaxKeyboards ? code : c_MaxKeyboards);
    std::lock_guard lock(m_mutex);
    if (chosen == m_layout)
        return;
    Logger::Instance()->Print("KeyboardLayout::set  ---  %d %d", m_layout, chosen);
    m_changed = true;
    m_layout = chosen;
}

void KeyboardLayout::load()
{
    uint16_t layout;
    Loader loader;
    {
        std::lock_guard lock(m_mutex);
        if (!m_changed)
            return;
        m_changed = false;
        layout = m_layout;
        loader = m_loader;
    }
    const std::string file = fileOf(layout);
    // "None" names no file: the loader is only ever handed a keymap file, so
    // the console keeps whatever keymap it has.
    if (file.empty()) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "KeyboardLayout::load no keymap for layout %d, keymap kept", layout);
        return;
    }
    const std::string path = std::string(c_keymapFolder) + "/" + file;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "KeyboardLayout::load %s", path.c_str());
    const int result = loader(path);
    if (result == -1)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "KeyboardLayout::load %s failed!!!", path.c_str());
}

GfString KeyboardLayout::getName() const
{
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(m_layout);
    return it == m_names.end() ? GfString("None") : it->second;
}

uint16_t KeyboardLayout::getLayout() const
{
    std::lock_guard lock(m_mutex);
    return m_layout;
}

void KeyboardLayout::setLoader(Loader loader)
{
    std::lock_guard lock(m_mutex);
    m_loader = std::move(loader);
}
