// Send side of discovery: the announcement schedule and the device
// announcement itself.
#include "vorp/VorpRQTTransport.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpStackTransportInterface.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace {

// Delays are in milliseconds. The last phase's limit would take tens of thousands of years to
// reach at ten minutes apiece, so in practice it goes on until another phase is set.
struct Phase {
    int lo;
    int hi;
    uint32_t limit;
};

// Phases 1 to 4: the random delay before each announcement and how many the
// phase makes.
constexpr Phase c_phases[] = {
    { 0, 20000, 1 },
    { 3000, 7000, 10 },
    { 45000, 75000, 10 },
    { 540000, 660000, 0xFFFFFFFFu },
};

const Phase* phaseOf(int phase)
{
    // Phase 1 is entry 0 of the table. Phase 0 and anything past 4 give null, which callers take
    // as no schedule.
    return phase >= 1 && phase <= 4 ? &c_phases[phase - 1] : nullptr;
}

void putAddress(std::string& out, const VorpExtendedAddress* address)
{
    // A null address still takes two bytes, type 0 and length 0, so the field is there for the
    // reader. The cap on the length also keeps the payload within the frame buffer that
    // generateRQTDeviceAnnouncement sets aside.
    const uint8_t length = address ? std::min<uint8_t>(address->length, VorpExtendedAddress::c_maxLength) : 0;
    out += char(address ? uint8_t(address->type) : 0);
    out += char(length);
    if (length)
        out.append(reinterpret_cast<const char*>(address->address), length);
}

} // namespace

void VorpRQTTransport::setPhase(int phase)
{
    // The quick phases have passed without an answer from the known master. setState announces
    // this immediately, which leaves the schedule untouched, so the phase can be set afterwards.
    if (phase == 4 && m_discoveryState == MasterKnown)
        setState(MasterSilent);
    m_phase = phase;
    m_phaseCount = 0;
    const Phase* p = phaseOf(phase);
    m_nextAnnouncement = p ? getRandomTime(p->lo, p->hi) : c_never;
}

void VorpRQTTransport::setState(int state)
{
    // Discovery can leave NotStarted through here but never return to it, and setting the same
    // state again sends nothing.
    if (state == NotStarted || state == m_discoveryState)
        return;
    // Stored before announcing, because the announcement carries the state and is refused while it
    // is NotStarted.
    m_discoveryState = state;
    doRQTDeviceAnnouncement(true, nullptr);
    if (state == MasterKnown || state == Bound) {
        // The group has been told above; a known or bound master is also told directly at its own
        // address.
        const VorpExtendedAddress master = getMasterAddress();
        doRQTDeviceAnnouncement(true, &master);
    }
}

void VorpRQTTransport::checkRQT()
{
    if (!isExpired(m_nextAnnouncement))
        return;
    kvLogDebug(m_log, "VorpRQTTransport::checkRQT doing scheduled announcement");
    doRQTDeviceAnnouncement(false, nullptr);
}

void VorpRQTTransport::doRQTDeviceAnnouncement(bool immediate, const VorpExtendedAddress* destination)
{
    const int state = m_discoveryState;
    if (state == NotStarted) {
        kvLogWarn(m_log, "VorpRQTTransport::doRQTDeviceAnnouncement no state");
        return;
    }
    kvLogDebug(
        m_log, "VorpRQTTransport::doRQTDeviceAnnouncement %d %p", immediate, static_cast<const void*>(destination));
    VorpExtendedAddress group;
    if (!destination) {
        group.type = VorpExtendedAddress::Ipv4;
        group.length = 4;
        const in_addr_t ip = inet_addr(c_multicastGroup);
        std::memcpy(group.address, &ip, 4);
        destination = &group;
    }
    generateRQTDeviceAnnouncement(state, destination);
    const Phase* p = phaseOf(m_phase);
    kvLogDebug(m_log, "VorpRQTTransport: state:%d count:%d of %d", state, m_phaseCount.load(), p ? int(p->limit) : 0);
    // Announcements made on a state change neither count towards the phase nor move the next
    // scheduled time.
    if (immediate)
        return;
    if (!p) {
        // A request brought this one forward outside the schedule: it does
        // not start a schedule of its own.
        m_nextAnnouncement = c_never;
        return;
    }
    // In phase 2 the first nine announcements each draw another delay of 3 to 7 s; the tenth makes
    // 10 < 10 false and starts phase 3.
    if (++m_phaseCount < p->limit)
        m_nextAnnouncement = getRandomTime(p->lo, p->hi);
    else
        setPhase(m_phase + 1);
}

void VorpRQTTransport::generateRQTDeviceAnnouncement(int kind, const VorpExtendedAddress* destination)
{
    VorpStackTransportInterface* stack = recordStack();
    VorpDeviceInfo info;
    // With no device to report nothing is sent, though the caller's schedule still advances.
    const uint16_t device = stack ? stack->getDeviceInfo(0, 0, &info) : 0;
    if (!device)
        return;
    // The fields are measured within their arrays, since a full one may have no terminator.
    std::string description = std::string(info.manufacturer, strnlen(info.manufacturer, sizeof info.manufacturer)) + " "
        + std::string(info.name, strnlen(info.name, sizeof info.name)) + " "
        + std::string(info.version, strnlen(info.version, sizeof info.version));
    if (description.size() > size_t(c_textLimit))
        description.resize(c_textLimit);
    const std::string name(m_discoveryName);
    kvLogDebug(m_log, "VorpRQTTransport::generateRQTDeviceAnnouncement disc1 %i %s", int(description.size()),
        description.c_str());
    kvLogDebug(m_log, "VorpRQTTransport::generateRQTDeviceAnnouncement disc2 %i %s", int(name.size()), name.c_str());

    std::string payload(10, '\0');
    auto* head = reinterpret_cast<uint8_t*>(payload.data());
    // The head is filled in before the texts are appended, as appending may move the string's
    // bytes and leave this pointer dangling.
    vorp::put16(head, 2);
    vorp::put16(head + 2, uint16_t(kind));
    vorp::put16(head + 4, m_systemNumber);
    vorp::put16(head + 6, device);
    vorp::put16(head + 8, info.deviceId);
    payload += description;
    payload += '\0';
    payload += name;
    payload += '\0';
    putAddress(payload, getPhyAddress());
    const VorpExtendedAddress master = getMasterAddress();
    putAddress(payload, master.type ? &master : nullptr);

    uint8_t frame[3 + 10 + 2 * (c_textLimit + 1) + 2 * (2 + VorpExtendedAddress::c_maxLength) + 1 + c_prepHeadroom];
    // Three bytes of frame header and one checksum byte: a payload of 40 gives 44, with the sum of
    // bytes 0 to 42 in byte 43.
    const int size = int(payload.size()) + 4;
    frame[0] = 3;
    vorp::put16(frame + 1, uint16_t(payload.size()));
    std::memcpy(frame + 3, payload.data(), payload.size());
    frame[size - 1] = vorp::sum8(frame, unsigned(size) - 1);
    VorpExtendedAddress to = *destination;
    Transmit(frame, size, &to);
}
