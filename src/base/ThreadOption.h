// How one named thread is spawned: its priority on the layer's 0..255 scale
// (-1 keeps the inherited scheduling) and its stack size (0 = the spawner's
// default).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ThreadOption {
public:
    ThreadOption(std::string_view name, int priority, uint32_t stackSize)
        : m_priority(priority)
        , m_stackSize(stackSize)
        , m_name(name)
    {
    }
    virtual ~ThreadOption() = default;

    int priority() const { return m_priority; }
    uint32_t stackSize() const { return m_stackSize; }
    const std::string& name() const { return m_name; }
    void set(int priority, uint32_t stackSize)
    {
        m_priority = priority;
        m_stackSize = stackSize;
    }

private:
    int m_priority;
    uint32_t m_stackSize;
    std::string m_name;
};
