// The machine's services in slots of a test's own, apart from the
// application's registry: what the machine is handed is what it uses.
#pragma once

#include "bluetooth/BtMachine.h"

#include <atomic>

struct BtServiceSlots {
    std::atomic<SoundManagerInterface*> sound { nullptr };
    std::atomic<SetupInterface*> setup { nullptr };

    BtMachineServices services() const
    {
        return { ServiceRef<SoundManagerInterface>(sound), ServiceRef<SetupInterface>(setup) };
    }
};
