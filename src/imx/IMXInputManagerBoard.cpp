#include "imx/IMXInputManagerBoard.h"

#include "base/Logger.h"
#include "imx/IMXPHAL.h"
#include "kv/KvSystemStream.h"
#include "kv/kvFilePath.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"

#include <cstdlib>
#include <fstream>
#include <string>

IMXInputManagerBoard::IMXInputManagerBoard(PHALKeeper& keeper, LocalInfo& settings)
    : m_keeper(keeper)
    , m_settings(settings)
{
}

IMXPHAL* IMXInputManagerBoard::platform() const
{
    return dynamic_cast<IMXPHAL*>(m_keeper.phal());
}

int IMXInputManagerBoard::controlLed(int id, int onTime, int offTime, int repeat, int state)
{
    Logger::Instance()->Print(
        "MatrixInputManager::controlLED id[%d] onT[%d] offT[%d] rp[%d] st[%d]", id, onTime, offTime, repeat, state);
    IMXPHAL* phal = platform();
    if (phal == nullptr)
        return 0;
    phal->setExternalLedState(3, 0, 0, (onTime & 0xFF) != 0 ? 1 : 0);
    return 1;
}

int IMXInputManagerBoard::setContrast(int level)
{
    if (m_contrast.exchange(level) != level)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "IMXInputManager::setContrast %d", level);
    return 1;
}

int IMXInputManagerBoard::setBackLightIntensity(int level)
{
    IMXPHAL* phal = platform();
    if (phal == nullptr)
        return 0;
    PowerManager* power = phal->getPowerManager();
    const bool onBattery = power != nullptr && !power->isOnExternalPower();
    const bool dimmingAllowed = m_settings.get(&LocalRecord::batDimDisable) == 0;
    if (onBattery && dimmingAllowed && level >= c_batteryBacklightCap)
        level = c_batteryBacklightCap;
    return phal->setBacklightBrightness(static_cast<unsigned>(level < 0 ? 0 : level)) ? 1 : 0;
}

int IMXInputManagerBoard::endCalibrationData(int pressure, int resistance, int median)
{
    Logger::Instance()->Print("IMXInputManager:endCalibrationData  %d %d %d", pressure, resistance, median);
    // The driver's own business whether it takes them; a failed write is not reported.
    KvSystemStream::writeULong(c_pressureFile, static_cast<unsigned long>(pressure));
    KvSystemStream::writeULong(c_resistanceFile, static_cast<unsigned long>(resistance));
    if (median >= 0)
        KvSystemStream::writeULong(c_medianFile, static_cast<unsigned long>(median));
    return 1;
}

int IMXInputManagerBoard::getHardwareId()
{
    std::lock_guard lock(m_idLock);
    if (m_hardwareId != 0)
        return m_hardwareId;
    std::ifstream in(kvFileHostPath(c_revisionFile));
    std::string word;
    std::string last;
    while (in >> word)
        last = word;
    if (!last.empty())
        m_hardwareId = static_cast<int>(std::strtoul(last.c_str(), nullptr, 16) & 0xFF);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Board ID is 0x%x", m_hardwareId);
    return m_hardwareId;
}
