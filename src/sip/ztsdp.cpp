/*
 * Allocates, frees and deep-copies description records. The record, its media and its text are
 * separate heap blocks, and a holder frees the text only when its owned flag is set. A copy is
 * complete before the target's old description is released, and the same routine serves both
 * descriptions of a message.
 */
#include "sip/ztsdp.h"

#include "sip/ztsip_msg.h"
#include "sip/ztsip_trace.h"

#include <cstdlib>
#include <cstring>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SDP

ztsdp_parms* ztsdp_new()
{
    auto* sdp = static_cast<ztsdp_parms*>(std::calloc(1, sizeof(ztsdp_parms)));
    if (!sdp)
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
    return sdp;
}

void ztsdp_delete(ztsdp_parms* sdp, char* owned_text)
{
    std::free(owned_text);
    if (!sdp)
        return;
    for (ztsdp_media* m : sdp->media)
        std::free(m);
    std::free(sdp);
}

namespace {

int copyOne(ztsdp_parms* from, const char* fromText, uint32_t fromLength, ztsdp_parms** to, char** toText,
    uint32_t* toLength, uint8_t* owned)
{
    // A source without a description leaves the target's own in place; it is not cleared.
    if (!from)
        return ZTSIP_OK;
    ztsdp_parms* copy = ztsdp_new();
    char* text = static_cast<char*>(std::malloc(fromLength + 1));
    if (!copy || !text) {
        ztsdp_delete(copy, text);
        ZTSIP_TRACE();
        return ZTSIP_ERR_TOO_LONG;
    }
    *copy = *from;
    for (int i = 0; i < c_ztsdpMaxMedia; ++i) {
        copy->media[i] = nullptr;
        if (!from->media[i])
            continue;
        copy->media[i] = static_cast<ztsdp_media*>(std::malloc(sizeof(ztsdp_media)));
        if (!copy->media[i]) {
            ztsdp_delete(copy, text);
            ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return ZTSIP_ERR_TOO_LONG;
        }
        *copy->media[i] = *from->media[i];
    }
    if (fromLength)
        std::memcpy(text, fromText, fromLength);
    text[fromLength] = 0;
    // The old text is freed only when the target owned it, since a parsed description points into
    // a body held elsewhere.
    ztsdp_delete(*to, *owned ? *toText : nullptr);
    *to = copy;
    *toText = text;
    *toLength = fromLength;
    *owned = 1;
    return ZTSIP_OK;
}

} // namespace

int ztsip_msg_copy_sdp(ztsip_msg* s, ztsip_msg* t)
{
    int r = copyOne(s->sdp, s->sdp_text, s->sdp_length, &t->sdp, &t->sdp_text, &t->sdp_length, &t->sdp_owned);
    if (r != ZTSIP_OK)
        return r;
    // A failure here comes after the first description has already been replaced.
    return copyOne(s->sdp2, s->sdp2_text, s->sdp2_length, &t->sdp2, &t->sdp2_text, &t->sdp2_length, &t->sdp2_owned);
}
