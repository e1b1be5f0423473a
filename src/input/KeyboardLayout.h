// The national layout of physical keyboards. The panel does not read keymap
// files itself: the console's keymap loader, run by the system-call helper,
// loads one of a fixed set of files into the kernel's console keymap, and the
// keyboard handlers read that keymap back key by key.
//
// The layout is a panel setting (LocalInfo's `keyboard`); each keyboard
// handler's constructor applies it with set and load, so the keymap is loaded
// once per change. Code 7 ("None") keeps the keymap the panel booted with:
// nothing is loaded for it.
//
// Threads: set and load run on the threads that build keyboard handlers and on
// the setup pages' thread; one mutex guards the fields, and the loader runs
// outside it.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class KeyboardLayout {
public:
    static constexpr uint16_t c_MaxKeyboards = 7;
    static constexpr const char* c_keymapFolder = "/opt/lib/kbd/keymaps";

    static KeyboardLayout* getInstance();
    virtual ~KeyboardLayout() = default;

    // Codes above 7 become 7.
    void set(unsigned code);
    // Loads the selected keymap when the selection changed since the last load.
    void load();
    GfString getName() const;
    uint16_t getLayout() const;
    // The keymap file of a code (empty for 7).
    static std::string fileOf(unsigned code);

    // The loader, given a keymap file path; -1 on failure.
    using Loader = std::function<int(const std::string& path)>;
    // The program's loader: the system-call helper's load-keys request.
    static int programLoader(const std::string& path);
    void setLoader(Loader loader);

private:
    KeyboardLayout();

    mutable std::mutex m_mutex;
    uint16_t m_layout = c_MaxKeyboards;
    bool m_changed = false;
    std::map<uint16_t, GfString> m_names;
    Loader m_loader = programLoader;
};
