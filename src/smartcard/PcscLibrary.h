// PC/SC Lite, opened when the reader thread first asks for a context rather
// than by the dynamic loader at every start. The reader thread calls PC/SC
// as usual: each call it makes is defined in PcscLibrary.cpp under the
// library's own name and passed on, bound once (LazyCalls.h). A call the
// code starts to make must join the list there, or the program no longer
// links. Each is made only once get() has answered: its zero reads as
// SCARD_S_SUCCESS.
#pragma once

#include <PCSC/pcsclite.h>
#include <PCSC/winscard.h>

struct PcscLibrary {
    // Null, logged, when the library or one of its calls is missing: the
    // reader thread then finds no reader.
    static const PcscLibrary* get();

    // The protocol control information of T=0, T=1 and raw.
    const SCARD_IO_REQUEST* t0 = nullptr;
    const SCARD_IO_REQUEST* t1 = nullptr;
    const SCARD_IO_REQUEST* raw = nullptr;
};
