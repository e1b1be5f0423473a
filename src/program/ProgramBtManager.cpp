#include "program/ProgramBtManager.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"
#include "bluetooth/BtScanElementTypeStruct.h"
#include "kv/kvSysRoot.h"
#include "setup/SetupBluetooth.h"
#include "setup/SetupBtScanElement.h"

#include <filesystem>
#include <system_error>

namespace {

bool hasController()
{
    std::error_code error;
    std::filesystem::directory_iterator entries(kvSysPath(ProgramBtManager::c_controllers), error);
    return !error && entries != std::filesystem::directory_iterator();
}

// Where the build puts the module (zev_module in cmake/ZevHelpers.cmake).
constexpr const char* c_module = ZEV_MODULE_DIR "/zev-bluetooth.so";

struct BtModule {
    BtMachineMake make = nullptr;
};

bool bindModule(LazyLibrary& library, BtModule& module)
{
    return library.opened() && library.bind(c_btMachineMakeEntry, module.make);
}

// Opened once, on the first Bluetooth start; null (logged) without it.
const BtModule* btModule()
{
    static const BtModule* const found
        = LazyLibrary::load<BtModule>("ProgramBtManager::make", LogCat::Misc, c_module, &bindModule);
    return found;
}

} // namespace

ProgramBtManager::ProgramBtManager(SetupBluetooth& page, BtMachineMake makeMachine, const BtMachineServices& services)
    : m_page(page)
    , m_machine(makeMachine(this, services))
{
}

ProgramBtManager::~ProgramBtManager()
{
    m_machine.reset();
}

std::unique_ptr<BtManagerInterface> ProgramBtManager::make(SetupBluetooth& page, const BtMachineServices& services)
{
    if (!hasController()) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Info, "ProgramBtManager::make the platform has no Bluetooth");
        return nullptr;
    }
    const BtModule* module = btModule();
    if (module == nullptr)
        return nullptr;
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Info, "ProgramBtManager::make Bluetooth manager for the page");
    return std::make_unique<ProgramBtManager>(page, module->make, services);
}

void ProgramBtManager::start()
{
    m_machine->start();
}

void ProgramBtManager::setPowered(bool on)
{
    m_machine->setPowered(on);
}

bool ProgramBtManager::adapterPresent()
{
    return m_machine->isStarted();
}

void ProgramBtManager::startDiscovery()
{
    m_machine->startDiscovery();
}

void ProgramBtManager::stopDiscovery()
{
    m_machine->stopDiscovery();
}

void ProgramBtManager::connectDevice(const GfString& address)
{
    m_machine->connectDevice(address.c_str());
}

void ProgramBtManager::disconnectDevice(const GfString& address)
{
    m_machine->disconnectDevice(address.c_str());
}

void ProgramBtManager::removeDevice(const GfString& address)
{
    m_machine->removeDevice(address.c_str());
}

void ProgramBtManager::pairDeviceAndConnect(const GfString& address, int)
{
    // The machine takes the type from the device BlueZ creates.
    m_machine->pairDeviceAndConnect(address.c_str());
}

bool ProgramBtManager::updateDeviceDisplay()
{
    return m_machine->updateDeviceDisplay();
}

void ProgramBtManager::audioGatewayEvent(int code)
{
    m_machine->audioGatewayEvent(code);
}

void ProgramBtManager::addDevice(const BtScanElementTypeStruct* record, bool refresh)
{
    if (!record)
        return;
    SetupBtScanElement element;
    element.address = record->address;
    element.name = record->name;
    element.paired = record->paired;
    element.connected = record->connected;
    element.deviceType = record->deviceType;
    m_page.addDevice(&element, refresh);
}

void ProgramBtManager::updateDevice(const char* address, bool connected)
{
    m_page.updateDevice(GfString(address ? address : ""), connected ? 1 : 0);
}

void ProgramBtManager::removeDevice(const char* address, bool refresh)
{
    m_page.removeDevice(GfString(address ? address : ""), refresh);
}

void ProgramBtManager::controlsChange(bool present)
{
    m_page.controlsChange(present);
}

void ProgramBtManager::pairingComplete(bool success)
{
    m_page.pairingComplete(success);
}

void ProgramBtManager::showPairingProgress(bool show)
{
    m_page.showPairingInProgress(show);
}

bool ProgramBtManager::requestPinFromUser(GfString& pin, int deviceType)
{
    return m_page.requestPinFromUser(pin, deviceType);
}
