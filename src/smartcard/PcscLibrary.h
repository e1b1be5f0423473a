// PC/SC Lite, opened when the reader thread first asks for a context rather
// than by the dynamic loader at every start (LazyLibrary).
#pragma once

#include <PCSC/pcsclite.h>
#include <PCSC/winscard.h>

struct PcscLibrary {
    // Null, logged, when the library or one of its calls is missing: the
    // reader thread then finds no reader.
    static const PcscLibrary* get();

    decltype(&::SCardEstablishContext) SCardEstablishContext = nullptr;
    decltype(&::SCardReleaseContext) SCardReleaseContext = nullptr;
    decltype(&::SCardCancel) SCardCancel = nullptr;
    decltype(&::SCardListReaders) SCardListReaders = nullptr;
    decltype(&::SCardFreeMemory) SCardFreeMemory = nullptr;
    decltype(&::SCardGetStatusChange) SCardGetStatusChange = nullptr;
    decltype(&::SCardConnect) SCardConnect = nullptr;
    decltype(&::SCardDisconnect) SCardDisconnect = nullptr;
    decltype(&::SCardTransmit) SCardTransmit = nullptr;
    decltype(&::pcsc_stringify_error) pcsc_stringify_error = nullptr;
    // The protocol control information of T=0, T=1 and raw.
    const SCARD_IO_REQUEST* t0 = nullptr;
    const SCARD_IO_REQUEST* t1 = nullptr;
    const SCARD_IO_REQUEST* raw = nullptr;
};
