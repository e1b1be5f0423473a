// Address swap: a device asks the master to move it onto this transport
// without dropping it. Requests are repeated with growing delays until the
// master confirms (command 0x0515) or the attempts run out.
#include "vorp/VorpTransport.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "kv/kvMd5.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpStackTransportInterface.h"

#include <algorithm>
#include <cstring>

void VorpTransport::queueAddressSwap(uint16_t device)
{
    const int attempts = std::clamp(getSwapAttempts(), 0, 255);
    const uint64_t now = getCurrentTime();
    KvMutexLocker lock(m_swapMutex.get());
    m_swapRequests.push_back({ ++m_swapSerial, device, now, uint8_t(attempts) });
}

int VorpTransport::pendingSwapRequests()
{
    KvMutexLocker lock(m_swapMutex.get());
    return int(m_swapRequests.size());
}

void VorpTransport::checkSwapRequests()
{
    if (!isInterfaceUp())
        return;
    // Work on a copy of the due requests: asking the stack and writing to the
    // link happen with the list unlocked, and a request the master confirms
    // meanwhile is simply gone when the result is written back.
    const uint64_t now = getCurrentTime();
    std::vector<SwapRequest> due;
    {
        KvMutexLocker lock(m_swapMutex.get());
        for (const SwapRequest& r : m_swapRequests)
            if (r.due <= now)
                due.push_back(r);
    }
    for (SwapRequest& r : due) {
        VorpStackTransportInterface* stack = m_dataListener;
        VorpDeviceInfo info;
        const bool known = stack && stack->getDeviceInfo(r.device, 0, &info);
        if (known) {
            GenerateRequestDeviceAddressSwap(r.device, info);
            if (r.attemptsLeft > 0)
                --r.attemptsLeft;
            r.due = getCurrentTime() + uint64_t(getSwapRetryDelay(r.attemptsLeft));
        }
        KvMutexLocker lock(m_swapMutex.get());
        auto it = std::find_if(
            m_swapRequests.begin(), m_swapRequests.end(), [&r](const SwapRequest& q) { return q.serial == r.serial; });
        if (it == m_swapRequests.end())
            continue;
        if (!known || r.attemptsLeft == 0)
            m_swapRequests.erase(it);
        else
            *it = r;
    }
}

void VorpTransport::GenerateRequestDeviceAddressSwap(uint16_t device, const VorpDeviceInfo& info)
{
    kvLogInfo(m_log, "VorpTransport::GenerateRequestDeviceAddressSwap for %i on transport %s", device, m_name);

    // The master recognises the device by a digest of its serial number and number.
    uint8_t material[sizeof info.serialNumber + 2];
    std::memcpy(material, info.serialNumber, sizeof info.serialNumber);
    vorp::put16(material + sizeof info.serialNumber, device);
    KvMd5Context md5;
    kvMd5Init(&md5);
    kvMd5Update(&md5, material, sizeof material);
    kvMd5Final(&md5);
    kvLogDebug(m_log, "Computed digest for swap: %s", kvMd5HexDigest(&md5));

    const VorpExtendedAddress* address = getPhyAddress();
    const uint8_t addressLength
        = address ? std::min<uint8_t>(address->length, VorpExtendedAddress::c_maxLength) : uint8_t(0);
    uint8_t frame[VORPmsg::c_dataOffset + 16 + 2 + VorpExtendedAddress::c_maxLength + 1] = {};
    const int size = VORPmsg::c_dataOffset + 16 + 2 + addressLength + 1;
    const uint16_t system = m_systemNumber;
    buildOwnHeader(frame, size, { system, 0, 1 }, { system, device, 1 }, 1, VorpCommand::RequestDeviceAddressSwap);
    uint8_t* data = frame + VORPmsg::c_dataOffset;
    std::memcpy(data, md5.digest, 16);
    data[16] = address ? uint8_t(address->type) : 0;
    data[17] = addressLength;
    if (addressLength)
        std::memcpy(data + 18, address->address, addressLength);
    transmitOwnFrame(frame, size);
}
