// A run of refusals of one kind (rows past a table's bound, say), reported
// as two lines however long it lasts: the first refusal, and the count when
// the run ends. A flood then costs the log two lines, not one a refusal.
#pragma once

#include <cstdint>
#include <utility>

class RefusalRun {
public:
    // True for the first refusal of a run: the caller logs it.
    bool refuse() { return m_count++ == 0; }
    // The run ends: how many were refused (0: there was none).
    std::uint32_t end() { return std::exchange(m_count, 0); }

private:
    std::uint32_t m_count = 0;
};
