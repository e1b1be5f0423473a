// The settings the image caches read: the flash-cache switch and the flash
// budget in MiB. They live in the local settings store, a layer above the
// graphics engine, so the engine owns this interface and the settings register
// an implementation. Until then every answer is the settings' default: the
// flash cache off, size 0.
//
// Read on any thread that uses a cache (drawing, loading, settings pages); an
// implementation must allow that.
#pragma once

#include <cstdint>

class GfCacheSettings {
public:
    virtual ~GfCacheSettings() = default;

    // The registered settings, or the defaults.
    static GfCacheSettings* get();
    // Not owned; null puts the defaults back. Returns the previous one.
    static GfCacheSettings* set(GfCacheSettings* settings);

    virtual bool isNvCacheEnabled();
    virtual uint32_t getNvCacheSize();
    // Stores a new size (MiB) when it differs, for the next updateLocalFile.
    virtual void setNvCacheSize(uint32_t mib);
    virtual void updateLocalFile();
};
