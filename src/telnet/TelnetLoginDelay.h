// How long an address must wait before its next try of the console's
// passcode. The first two wrong tries are free; the third and each one after
// it make the address wait, 1 s after the third and twice as long after each
// further one, up to 30 s; the right passcode forgives the address. Kept per
// address, so that one guesser does not slow down anybody else, and by the
// server, so that a new connection does not start afresh. Times are ms of
// the sessions' timer clock.
//
// Threads: any session thread; one lock, held for a look-up, never across a
// call out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

class TelnetLoginDelay {
public:
    static constexpr int c_freeFailures = 2;
    static constexpr uint64_t c_firstDelayMs = 1000;
    static constexpr uint64_t c_longestDelayMs = 30000;
    // An address quiet this long after its last wrong try starts afresh.
    static constexpr uint64_t c_forgetMs = 15 * 60 * 1000;
    // Addresses kept at most. Once the table is full, every address not in
    // it shares one record: a record is never dropped for room, or a guesser
    // rotating over more addresses than the table holds would wipe its own
    // counts and never wait.
    static constexpr std::size_t c_maxAddresses = 256;

    // The wait that a count of wrong tries in a row earns.
    static uint64_t delayAfter(int failures);

    // What the address must still wait at now; 0 when it may try.
    uint64_t remainingMs(uint32_t address, uint64_t now);
    // A wrong try at now; returns the wait it earned.
    uint64_t failed(uint32_t address, uint64_t now);
    void succeeded(uint32_t address);
    // Wrong tries in a row that the address's wait follows.
    int failures(uint32_t address);

private:
    struct Record {
        int failures = 0;
        uint64_t notBefore = 0;
        uint64_t last = 0;
    };
    void forgetQuiet(uint64_t now);
    // The address's own record, or the shared one when it has none.
    const Record& recordOf(uint32_t address) const;

    std::mutex m_mutex;
    std::map<uint32_t, Record> m_records;
    Record m_shared;
};
