#include "smartcard/PcscLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

namespace {

bool bindAll(LazyLibrary& library, PcscLibrary& calls)
{
#define ZEV_BIND(call) library.bind(#call, calls.call)
    return ZEV_BIND(SCardEstablishContext) && ZEV_BIND(SCardReleaseContext) && ZEV_BIND(SCardCancel)
        && ZEV_BIND(SCardListReaders) && ZEV_BIND(SCardFreeMemory) && ZEV_BIND(SCardGetStatusChange)
        && ZEV_BIND(SCardConnect) && ZEV_BIND(SCardDisconnect) && ZEV_BIND(SCardTransmit)
        && ZEV_BIND(pcsc_stringify_error) && library.bind("g_rgSCardT0Pci", calls.t0)
        && library.bind("g_rgSCardT1Pci", calls.t1) && library.bind("g_rgSCardRawPci", calls.raw);
#undef ZEV_BIND
}

} // namespace

const PcscLibrary* PcscLibrary::get()
{
    static const PcscLibrary* const calls
        = LazyLibrary::load<PcscLibrary>("PcscLibrary::get", LogCat::Card, "libpcsclite.so.1", &bindAll);
    return calls;
}
