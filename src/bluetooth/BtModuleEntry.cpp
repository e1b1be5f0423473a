// The entry the program looks up in the Bluetooth module (BtMachineInterface.h).
#include "bluetooth/BtMachine.h"
#include "bluetooth/BtMachineInterface.h"

#include <type_traits>

extern "C" BtMachineInterface* zevBtMachineMake(SetupBluetoothInterface* owner, const BtMachineServices& services)
{
    return new BtMachine(owner, services);
}

// The entry's type is the program's.
static_assert(std::is_same_v<decltype(&zevBtMachineMake), BtMachineMake>);
