#include "program/ProgramBluetooth.h"

#include "base/Logger.h"
#include "bluetooth/BtMachine.h"
#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"

#include <filesystem>
#include <system_error>

namespace {

bool hasController()
{
    std::error_code error;
    std::filesystem::directory_iterator entries(kvSysPath(ProgramBluetooth::c_controllers), error);
    return !error && entries != std::filesystem::directory_iterator();
}

} // namespace

ProgramBluetooth::ProgramBluetooth() = default;

ProgramBluetooth::~ProgramBluetooth() = default;

void ProgramBluetooth::start()
{
    if (!hasController()) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Info, "ProgramBluetooth::start the platform has no Bluetooth");
        return;
    }
    const bool on = LocalInfo::getInstance()->get(&LocalRecord::bluetoothEnable) != 0;
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Info, "ProgramBluetooth::start Bluetooth manager, controller %s", on ? "on" : "off");
    m_machine = std::make_unique<BtMachine>(nullptr);
    m_machine->start();
    m_machine->setPowered(on);
}

void ProgramBluetooth::stop()
{
    m_machine.reset();
}
