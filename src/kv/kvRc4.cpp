#include "kv/kvRc4.h"

#include "kv/kvLog.h"

#include <cstring>
#include <utility>

void kvRc4Init(KvRc4Context* c, const uint8_t* key, uint32_t keyLength)
{
    if (!c)
        return;
    for (int k = 0; k < 256; ++k)
        c->s[k] = uint8_t(k);
    c->i = c->j = 0;
    if (!key || keyLength == 0) {
        kvLogError(kvLogGetLogger("comps.kv"), "kvRc4Init: no key");
        return;
    }
    uint8_t j = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        j = uint8_t(j + c->s[k] + key[k % keyLength]);
        std::swap(c->s[k], c->s[j]);
    }
}

void kvRc4SetKey(KvRc4Context* c, const uint8_t* key, uint32_t keyLength)
{
    kvRc4Init(c, key, keyLength);
    kvRc4SaveState(c);
}

void kvRc4SaveState(KvRc4Context* c)
{
    if (!c)
        return;
    c->savedI = c->i;
    c->savedJ = c->j;
    std::memcpy(c->savedS, c->s, sizeof c->s);
}

void kvRc4RestoreState(KvRc4Context* c)
{
    if (!c)
        return;
    c->i = c->savedI;
    c->j = c->savedJ;
    std::memcpy(c->s, c->savedS, sizeof c->s);
}

void kvRc4Crypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length)
{
    if (!c || !out || !in)
        return;
    uint8_t i = uint8_t(c->i), j = uint8_t(c->j);
    uint8_t* s = c->s;
    for (uint32_t n = 0; n < length; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = in[n] ^ s[uint8_t(s[i] + s[j])];
    }
    c->i = i;
    c->j = j;
}

void kvRc4SetState(KvRc4Context* c, const uint8_t* bytes, uint32_t count)
{
    if (!c || !bytes || count < 1 || count > 255)
        return;
    std::memcpy(c->s, bytes, count);
}

void kvRc4Encrypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* messageBytes,
    uint32_t messageCount)
{
    if (!messageBytes) {
        kvRc4Crypt(c, out, in, length);
        return;
    }
    // Restoring first as well keeps "every message starts from the saved
    // state" true even after a plain kvRc4Crypt on the same context.
    kvRc4RestoreState(c);
    kvRc4SetState(c, messageBytes, messageCount);
    kvRc4Crypt(c, out, in, length);
    kvRc4RestoreState(c);
}

void kvRc4Decrypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* messageBytes,
    uint32_t messageCount)
{
    kvRc4Encrypt(c, out, in, length, messageBytes, messageCount);
}
