#include "rfbserver/SrfbUpdateHeader.h"

#include "base/Logger.h"

void srfbWriteUpdateHeader(uint8_t* out, const GfRect& rect, int32_t encoding)
{
    out[0] = 0;
    out[1] = 0;
    out = srfbPut16(out + 2, 1);
    out = srfbPut16(out, static_cast<uint32_t>(rect.left));
    out = srfbPut16(out, static_cast<uint32_t>(rect.top));
    out = srfbPut16(out, static_cast<uint32_t>(rect.width()));
    out = srfbPut16(out, static_cast<uint32_t>(rect.height()));
    srfbPut32(out, static_cast<uint32_t>(encoding));
}

void srfbLogFullWidth(const char* name, const GfRect& rect, uint32_t bitsPerPixel, uint32_t bytesSent)
{
    const int64_t pixels = rect.area();
    const int64_t size = bitsPerPixel == 8 ? pixels / 1024 : pixels / 512;
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "%s%u sz=%4dK  cm=%4dK (%d,%d)", name, bitsPerPixel,
        static_cast<int>(size), static_cast<int>(bytesSent / 1024), rect.width(), rect.height());
}
