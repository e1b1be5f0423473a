// The control link's counters by statistics id (1 messages received, 2
// processed, 3 sent, 4 timed out, 5 dropped, 6 invalid packets, 7 blinks
// received, 8 blinks missed, 9 master-status requests sent, 10 replies),
// kept until the statistics service takes them over. Any thread counts.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class VorpLinkStatistics {
public:
    enum Id : int {
        VorpMsgsRecStat = 1,
        VorpMsgsProcStat = 2,
        VorpMsgsTxStat = 3,
        VorpMsgsTimeoutStat = 4,
        VorpMsgsDroppedStat = 5,
        InvalidPktsRecStat = 6,
        BlinkMsgsRecStat = 7,
        BlinkMsgsMissedStat = 8,
        MasterStatusMsgSent = 9,
        MasterStatusMsgRec = 10,
    };
    static constexpr int c_count = 11;

    static VorpLinkStatistics& instance()
    {
        static VorpLinkStatistics statistics;
        return statistics;
    }

    // Ids outside 1 to 10 are ignored.
    void increment(int id)
    {
        if (id > 0 && id < c_count)
            m_values[size_t(id)].fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t value(int id) const
    {
        return id > 0 && id < c_count ? m_values[size_t(id)].load(std::memory_order_relaxed) : 0;
    }
    void clear()
    {
        for (auto& v : m_values)
            v.store(0, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<uint64_t>, c_count> m_values{};
};
