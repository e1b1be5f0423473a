/*
 * Opens a shared library on construction and looks up its symbols by name, logging failures under
 * the owner's name.
 */
#include "base/LazyLibrary.h"

#include "base/Logger.h"

#include <dlfcn.h>

LazyLibrary::LazyLibrary(const char* owner, int category, const char* file)
    : m_owner(owner)
    , m_category(category)
    , m_file(file)
    // Kept open for the rest of the process: its calls stay bound.
    , m_handle(::dlopen(file, RTLD_NOW | RTLD_LOCAL))
{
    if (m_handle == nullptr)
        Logger::Instance()->Log(m_category, LogLevel::Error, "%s cannot open %s: %s", m_owner, m_file, ::dlerror());
}

void* LazyLibrary::symbol(const char* name)
{
    void* address = m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
    // A failed open was already logged by the constructor, so look-ups without a handle return
    // null silently instead of logging every name.
    if (address == nullptr && m_handle != nullptr)
        Logger::Instance()->Log(m_category, LogLevel::Error, "%s %s has no %s", m_owner, m_file, name);
    return address;
}
