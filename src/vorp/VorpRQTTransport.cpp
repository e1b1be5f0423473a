// Receive side of discovery: master announcements, announcement requests,
// bind and unbind.
#include "vorp/VorpRQTTransport.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t c_protocol3 = 3;
// Length of the bytes by which a master is recognised again; identityOf picks them out of an
// address record.
constexpr int c_identitySize = 6;

enum MessageType : uint16_t { MasterAnnouncement = 1, DeviceAnnouncement = 2, AnnouncementRequest = 3 };
// These sit above the low bits of the request's flags, which select discovery states: bit 0 for
// MasterKnown up to bit 3 for Bound.
enum RequestFlags : uint16_t { OnlyOwnSystem = 0x0200, OnlyWithDevice = 0x0100 };

// The length of a zero-terminated text of at most limit characters starting
// at pos, terminator included; 0 when the bytes end first.
int textSpan(const uint8_t* data, int length, int pos, int limit)
{
    // The terminator may lie at most limit bytes past pos. With a limit of 255, a text of 255
    // characters gives 256, while 256 characters with no zero among them give 0 even if more bytes
    // follow.
    for (int i = pos; i < length && i - pos <= limit; ++i)
        if (data[i] == 0)
            return i - pos + 1;
    return 0;
}

// Reads type, length and address bytes at pos; false when they do not fit.
bool readAddress(const uint8_t* data, int length, int pos, VorpExtendedAddress& out, KvLogger* log)
{
    if (pos + 2 > length)
        return false;
    out = {};
    out.type = data[pos];
    int size = data[pos + 1];
    // An overlong record is cut, not refused: the size is lowered first, so the check below and
    // the copy both work with the cut length and the copy stays within c_maxLength.
    if (size > VorpExtendedAddress::c_maxLength) {
        kvLogError(log, "RQTMasterAnnounce Master VorpAddress length too long (was %d).", size);
        size = VorpExtendedAddress::c_maxLength;
    }
    if (pos + 2 + size > length)
        return false;
    out.length = uint8_t(size);
    std::memcpy(out.address, data + pos + 2, size_t(size));
    return true;
}

std::string dotted(const uint8_t* ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

} // namespace

VorpRQTTransport::VorpRQTTransport(const char* name)
    : VorpEncryptTransport(name)
    , m_addressMutex(makeKvMutex())
{
    m_masterSockAddr.sin_family = AF_INET;
}

VorpRQTTransport::~VorpRQTTransport() = default;

VorpExtendedAddress VorpRQTTransport::getMasterAddress()
{
    KvMutexLocker lock(m_addressMutex.get());
    return m_masterAddress;
}

void VorpRQTTransport::setMasterAddress(const VorpExtendedAddress& address)
{
    KvMutexLocker lock(m_addressMutex.get());
    m_masterAddress = address;
}

std::string VorpRQTTransport::getMasterAddressString()
{
    KvMutexLocker lock(m_addressMutex.get());
    return m_masterAddressText;
}

sockaddr_in VorpRQTTransport::getMasterSockAddr()
{
    KvMutexLocker lock(m_addressMutex.get());
    return m_masterSockAddr;
}

// The address must already be in network order and is stored as it is; only the port is converted
// here.
void VorpRQTTransport::setMasterSockAddr(uint32_t address, uint16_t port)
{
    KvMutexLocker lock(m_addressMutex.get());
    m_masterSockAddr = {};
    m_masterSockAddr.sin_family = AF_INET;
    m_masterSockAddr.sin_port = htons(port);
    m_masterSockAddr.sin_addr.s_addr = address;
}

void VorpRQTTransport::setBoundStatus()
{
    // Set before the event is fired, so that whoever reacts to it finds the link connected.
    m_connectStatus = StatusConnected;
    fireConnectEvent();
}

// DiscoveryA has the identity in bytes 0 to 5, DiscoveryB in bytes 6 to 11 behind its address and
// port. A DiscoveryB record of 11 bytes is therefore refused, and identity is left unwritten
// whenever the result is false.
bool VorpRQTTransport::identityOf(const VorpExtendedAddress& record, uint8_t* identity)
{
    if (record.type == VorpExtendedAddress::DiscoveryA && record.length >= c_identitySize) {
        std::memcpy(identity, record.address, c_identitySize);
        return true;
    }
    if (record.type == VorpExtendedAddress::DiscoveryB && record.length >= 2 * c_identitySize) {
        std::memcpy(identity, record.address + c_identitySize, c_identitySize);
        return true;
    }
    return false;
}

void VorpRQTTransport::onMessageRXEvent(uint8_t* frame, int payloadLength)
{
    kvLogDebug(m_log, "VorpRQTTransport::onMessageRXEvent");
    // The first byte names the protocol and the payload starts at the fourth, behind the two
    // length bytes.
    switch (frame[0]) {
    case c_protocol3:
        RQTMasterAnnounce(frame + 3, payloadLength);
        break;
    case 4:
        onEncryptMessageEvent(frame + 3, payloadLength);
        break;
    case VORPmsg::c_protocol:
        // A Decrypted bit set by the sender is cleared here before the message goes on. The flags
        // take the first two payload bytes, hence the length test.
        if (payloadLength >= 2)
            frame[3] &= uint8_t(~(VorpFlag::Decrypted >> 8));
        onBasicMessageEvent(frame + 3, payloadLength);
        break;
    default:
        kvLogError(m_log, "VorpRQTTransport::onMessageEvent - Unknown Protocol");
        break;
    }
}

// The record must have passed identityOf, which guarantees the six bytes read here. The addresses
// are stored before setState, because entering Bound sends an announcement to the master at once
// and reads its address back through getMasterAddress. Phase 0 ends the announcement schedule.
void VorpRQTTransport::takeMaster(const VorpExtendedAddress& record, uint16_t system)
{
    setMasterAddress(record);
    // Type 6 carries the master's port; a type-4 master listens on the
    // protocol's own port.
    const uint16_t port = record.type == VorpExtendedAddress::DiscoveryB ? vorp::get16(record.address + 4) : c_vorpPort;
    uint32_t ip;
    std::memcpy(&ip, record.address, 4);
    setMasterSockAddr(ip, port);
    {
        KvMutexLocker lock(m_addressMutex.get());
        m_masterAddressText = dotted(record.address);
    }
    setPhase(0);
    setState(Bound);
    m_systemNumber = system;
}

// A master announcement binds only when it comes from the master of an earlier bind command;
// others are passed over. An announcement request sends nothing here, it only moves the next
// scheduled announcement forward for checkRQT to send.
void VorpRQTTransport::RQTMasterAnnounce(const uint8_t* payload, int length)
{
    const uint16_t type = length >= 2 ? vorp::get16(payload) : 0;
    if (type == MasterAnnouncement && length >= 10) {
        const uint8_t flags = payload[3];
        const uint16_t system = vorp::get16(payload + 4);
        int pos = 10;
        // Steps over two zero-terminated texts to reach the address record. With "AB" and "C" the
        // position goes from 10 to 13 to 15. A text that is cut short or too long makes it -1,
        // which ends the loop and fails the test below.
        for (int text = 0; text < 2 && pos > 0; ++text) {
            const int span = textSpan(payload, length, pos, c_textLimit);
            pos = span ? pos + span : -1;
        }
        VorpExtendedAddress record;
        uint8_t identity[c_identitySize];
        static const uint8_t unbound[c_identitySize] = {};
        // An all-zero identity is that of no master: nothing is bound yet.
        if (pos > 0 && readAddress(payload, length, pos, record, m_log) && identityOf(record, identity)
            && std::memcmp(m_boundIdentity, unbound, c_identitySize) != 0
            && std::memcmp(identity, m_boundIdentity, c_identitySize) == 0) {
            ++m_announcements;
            if (m_discoveryState == Bound) {
                // A bound master asks the panel to come again by setting the
                // flag on a later announcement.
                if ((flags & 0x01) && m_announcements != 1) {
                    Disconnect();
                    // Counting from zero again, the next matching announcement is the first one,
                    // whose flag is not acted on.
                    m_announcements = 0;
                }
            } else {
                kvLogInfo(m_log, "RQTMasterAnnounce Master Found %lx:%i",
                    static_cast<unsigned long>(vorp::get32(record.address)), vorp::get16(record.address + 4));
                // The address has to be in place before the connect event goes out, and the text
                // below reads it as well.
                takeMaster(record, system);
                setBoundStatus();
                char text[96];
                std::snprintf(text, sizeof text, "RQT: Master found (Sys = %i) IP address: %s", system,
                    getMasterAddressString().c_str());
                postTextEvent(VorpTransportEvent::UrlUdpConnect, text, 0);
            }
        }
    } else if (type == AnnouncementRequest && length >= 8) {
        const uint16_t system = vorp::get16(payload + 2);
        const uint16_t flags = vorp::get16(payload + 6);
        VorpDeviceInfo info;
        VorpStackTransportInterface* stack = recordStack();
        // A request may limit itself to devices of its own system, or to panels whose stack has a
        // device to report; failing either condition drops it.
        const bool ignored = ((flags & OnlyOwnSystem) && system != m_systemNumber)
            || ((flags & OnlyWithDevice) && !(stack && stack->getDeviceInfo(0, 0, &info)));
        const int state = m_discoveryState;
        // The state's own bit must be set: in NoMaster, which is 1, only a request with 0x02 in
        // its flags is answered. The range test comes first because shifting by NotStarted, -1, is
        // undefined.
        if (!ignored && state >= 0 && state <= Bound && (flags & (1u << state))) {
            // A random moment within the next 10 s spreads the answers of many panels. It only
            // ever brings the announcement forward: one due in 2 s stays when 4 s is drawn, and
            // c_never gives way to any time drawn.
            const uint64_t soon = getRandomTime(0, 10000);
            if (soon < m_nextAnnouncement)
                m_nextAnnouncement = soon;
        }
    }
    // Posted for whatever arrived, including messages ignored above.
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
}

void VorpRQTTransport::onBasicMessageEvent(uint8_t* header, int length)
{
    // Too short to hold a command field, so the base class gets it without the command being read.
    if (length < VORPmsg::c_headerSize) {
        VorpEncryptTransport::onBasicMessageEvent(header, length);
        return;
    }
    const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
    kvLogDebug(m_log, "VorpRQTTransport::onBasicMessageEvent Device:%i Command:%04x",
        vorp::get16(header + VORPmsg::DestOffset + 2), command);
    if (command != VorpCommand::DiscoveryBind_MD) {
        VorpEncryptTransport::onBasicMessageEvent(header, length);
        return;
    }
    kvLogInfo(m_log, "VorpRQTTransport::onBasicMessageEvent Receive RQTBindDevice");
    onBind(header, length);
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
}

// The data is the system number in two bytes and then an address record. A discovery address binds
// to that master; any other type undoes the binding.
void VorpRQTTransport::onBind(const uint8_t* header, int length)
{
    const uint8_t* data = header + VORPmsg::c_headerSize;
    const int size = length - VORPmsg::c_headerSize;
    VorpExtendedAddress record;
    if (size < 2 || !readAddress(data, size, 2, record, m_log)) {
        kvLogError(m_log, "VorpRQTTransport::onBasicMessageEvent bind of %d bytes is cut short", length);
        return;
    }
    const uint16_t system = vorp::get16(data);
    // Kept in a local because setState changes the member below, while the last test needs the
    // state from before the unbind.
    const int state = m_discoveryState;
    uint8_t identity[c_identitySize];
    if (record.type == VorpExtendedAddress::DiscoveryA || record.type == VorpExtendedAddress::DiscoveryB) {
        // Neither a transport that has not started discovery nor one already bound takes a bind; a
        // bound one has to be unbound first.
        if (state < MasterKnown || state > MasterSilent)
            return;
        if (!identityOf(record, identity)) {
            kvLogError(
                m_log, "VorpRQTTransport::onBasicMessageEvent bind address of %d bytes is too short", record.length);
            return;
        }
        // Remembered so that RQTMasterAnnounce can recognise this master when it announces itself
        // later.
        std::memcpy(m_boundIdentity, identity, c_identitySize);
        takeMaster(record, system);
        // Both forms carry the master's port behind its address.
        uint32_t ip;
        std::memcpy(&ip, record.address, 4);
        // For a DiscoveryA record this replaces c_vorpPort, which takeMaster has just stored, with
        // the port the record carries.
        setMasterSockAddr(ip, vorp::get16(record.address + 4));
        // Connected first: the stack makes this transport current on that
        // event, and only the current one's other events are heard.
        setBoundStatus();
        postEvent(VorpTransportEvent::DiscoveryBinding, 1, 0);
        char text[96];
        std::snprintf(text, sizeof text, "RQT Connect: Received bind message (Sys = %i) IP address: %s", system,
            getMasterAddressString().c_str());
        postTextEvent(VorpTransportEvent::UrlUdpConnect, text, 0);
        return;
    }
    // Any other address unbinds, but only a link that takes part in
    // discovery: a bind command must not break a link of another mode.
    if (state == NotStarted)
        return;
    // With an all-zero identity RQTMasterAnnounce matches no master, so only a new bind command
    // can bind the panel again.
    std::memset(m_boundIdentity, 0, sizeof m_boundIdentity);
    setMasterSockAddr(0, 0);
    // Announces the panel to the group at once, unless the state was NoMaster already.
    setState(NoMaster);
    m_announcements = 0;
    postEvent(VorpTransportEvent::DiscoveryBinding, 0, 0);
    // Back to announcing: a bound link is broken and opened again, one still
    // discovering goes on. A plain Disconnect would drop the wish to connect,
    // and nothing would ever ask for the link again.
    if (state == Bound) {
        m_connectAttempts = 0;
        m_disconnect = true;
    }
}

// The log line comes first because it reads the address text cleared below. setMasterSockAddr
// takes the address mutex itself, so it is called before the lock here and not under it. The
// discovery state is left alone.
void VorpRQTTransport::forgetMaster()
{
    kvLogWarn(m_log, "VorpRQTTransport::forgetMaster the bound master %s never answered; discovering again",
        getMasterAddressString().c_str());
    std::memset(m_boundIdentity, 0, sizeof m_boundIdentity);
    m_announcements = 0;
    setMasterSockAddr(0, 0);
    KvMutexLocker lock(m_addressMutex.get());
    m_masterAddress = {};
    m_masterAddressText.clear();
}
