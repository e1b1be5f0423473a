// One queued command: a copy of its text (no terminating zero) and its port
// (0 for the panel's own setup pages).
#pragma once

#include <cstdint>
#include <memory>

struct CommandRecord {
    std::unique_ptr<char[]> text;
    uint16_t length = 0;
    uint16_t port = 0;
};
