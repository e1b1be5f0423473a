/*
 * Gives each message a buffer of its own and keeps count of the messages alive. The constructors
 * go through allocate(), which sets buffer, length and stamp and raises the count; they copy bytes
 * in afterwards, and the destructor lowers the count again.
 */
#include "kv/KvMsg.h"

#include "kv/kvClock.h"
#include "kv/kvLog.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

std::atomic<long> KvMsg::s_count { 0 };

namespace {

uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

KvLogger* KvMsg::logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kvMsg");
    return log;
}

uint64_t KvMsg::getCurrentTime()
{
    return static_cast<uint64_t>(kvCurrentTimeGet());
}

void KvMsg::allocate(uint16_t length)
{
    // new char[] without an initialiser leaves the bytes unset; a length of 0 still gives a
    // non-null pointer, which must not be read through.
    m_data.reset(new char[length]);
    m_length = length;
    m_stamp = getCurrentTime();
    // Relaxed order is enough, as the count guards no other data.
    s_count.fetch_add(1, std::memory_order_relaxed);
}

KvMsg::KvMsg(const char* data, uint16_t length)
{
    allocate(length);
    if (data && length)
        std::memcpy(m_data.get(), data, length);
    kvLogDebug(logger(), "KvMsg::KvMsg(char*, uint16) add:%" PRIxPTR " length:%i", address(this), length);
}

KvMsg::KvMsg(const KvMsg* other)
{
    allocate(other ? other->m_length : c_defaultLength);
    if (other && m_length)
        std::memcpy(m_data.get(), other->m_data.get(), m_length);
    kvLogDebug(logger(), "KvMsg::KvMsg(KvMsg*) add:%" PRIxPTR, address(this));
}

KvMsg::KvMsg(uint16_t length)
{
    allocate(length);
    kvLogDebug(logger(), "KvMsg::KvMsg(uint16) add:%" PRIxPTR " length:%i", address(this), length);
}

KvMsg::KvMsg()
{
    allocate(c_defaultLength);
    kvLogDebug(logger(), "KvMsg::KvMsg() add:%" PRIxPTR, address(this));
}

KvMsg::~KvMsg()
{
    kvLogDebug(logger(), "KvMsg::~KvMsg add:%" PRIxPTR, address(this));
    s_count.fetch_sub(1, std::memory_order_relaxed);
}

void KvMsg::printMsg(KvLogger* log) const
{
    if (!log)
        log = logger();
    kvLogDebug(log, "KvMsg::printMsg length: %i retry: %i add: %" PRIxPTR, m_length, m_retries, address(this));
    // Read as unsigned, so that a byte such as 0xff prints as ff and is not sign-extended.
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_data.get());
    for (int offset = 0; offset < m_length; offset += 8) {
        // The longest line is 8 characters of offset and 8 times 3 of bytes, 32 in all. A length
        // of 10 gives two lines, 00 with eight bytes and 08 with two.
        char line[64];
        int n = std::snprintf(line, sizeof line, "  %02x :", offset);
        for (int i = offset; i < offset + 8 && i < m_length; ++i)
            n += std::snprintf(line + n, sizeof line - n, " %02x", bytes[i]);
        kvLogDebug(log, "%s", line);
    }
}
