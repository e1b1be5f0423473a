// The sliders of the drawing-resource file by name. Filled by the thread
// that reads that file before any view looks an entry up, and never changed
// afterwards: no lock. In safe mode the file is not read and it stays empty.
#pragma once

#include "resources/NamedEntryMap.h"
#include "resources/SliderEntry.h"

#include <memory>

class SliderManager {
public:
    // Made on first use, never destroyed.
    static SliderManager* getInstance();

    SliderManager();
    virtual ~SliderManager();
    SliderManager(const SliderManager&) = delete;
    SliderManager& operator=(const SliderManager&) = delete;

    // Keeps the first entry of a name; a null entry, an empty name or a name
    // already stored is refused and the entry freed (false).
    bool addSlider(std::unique_ptr<SliderEntry> entry);
    // Null for an empty or unknown name (names compare exactly).
    const SliderEntry* getSlider(const GfString& name) const { return m_sliders.get(name); }
    void clear() { m_sliders.clear(); }
    std::size_t count() const { return m_sliders.size(); }

private:
    NamedEntryMap<SliderEntry> m_sliders;
};
