// PC/SC Lite's calls (see PcscLibrary.h).
#include "smartcard/PcscLibrary.h"

#include "base/LazyCalls.h"
#include "base/Logger.h"

#define ZEV_PCSC_CALLS(X)                                                                                              \
    X(SCardEstablishContext, LONG, (DWORD a0, LPCVOID a1, LPCVOID a2, LPSCARDCONTEXT a3), (a0, a1, a2, a3))            \
    X(SCardReleaseContext, LONG, (SCARDCONTEXT a0), (a0))                                                              \
    X(SCardCancel, LONG, (SCARDCONTEXT a0), (a0))                                                                      \
    X(SCardListReaders, LONG, (SCARDCONTEXT a0, LPCSTR a1, LPSTR a2, LPDWORD a3), (a0, a1, a2, a3))                    \
    X(SCardFreeMemory, LONG, (SCARDCONTEXT a0, LPCVOID a1), (a0, a1))                                                  \
    X(SCardGetStatusChange, LONG, (SCARDCONTEXT a0, DWORD a1, SCARD_READERSTATE * a2, DWORD a3), (a0, a1, a2, a3))     \
    X(SCardConnect, LONG, (SCARDCONTEXT a0, LPCSTR a1, DWORD a2, DWORD a3, LPSCARDHANDLE a4, LPDWORD a5),              \
        (a0, a1, a2, a3, a4, a5))                                                                                      \
    X(SCardDisconnect, LONG, (SCARDHANDLE a0, DWORD a1), (a0, a1))                                                     \
    X(SCardTransmit, LONG,                                                                                             \
        (SCARDHANDLE a0, const SCARD_IO_REQUEST* a1, LPCBYTE a2, DWORD a3, SCARD_IO_REQUEST* a4, LPBYTE a5,            \
            LPDWORD a6),                                                                                               \
        (a0, a1, a2, a3, a4, a5, a6))                                                                                  \
    X(pcsc_stringify_error, const char*, (const LONG a0), (a0))

namespace {

ZEV_LAZY_LIBRARY(Pcsc, ZEV_PCSC_CALLS, "PcscLibrary::get", LogCat::Card, "libpcsclite.so.1")

bool bindAll(LazyLibrary& library, PcscLibrary& found)
{
    // A missing file is logged once, by this loader, before the calls'.
    return library.opened() && PcscBound() != nullptr && library.bind("g_rgSCardT0Pci", found.t0)
        && library.bind("g_rgSCardT1Pci", found.t1) && library.bind("g_rgSCardRawPci", found.raw);
}

} // namespace

const PcscLibrary* PcscLibrary::get()
{
    static const PcscLibrary* const found
        = LazyLibrary::load<PcscLibrary>("PcscLibrary::get", LogCat::Card, "libpcsclite.so.1", &bindAll);
    return found;
}

extern "C" {

#define ZEV_PCSC(...) ZEV_LAZY_FORWARD(PcscCalls, __VA_ARGS__)
ZEV_PCSC_CALLS(ZEV_PCSC)

} // extern "C"
