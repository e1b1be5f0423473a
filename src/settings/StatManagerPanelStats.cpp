/*
 * Builds the PanelStats XML: two groups of message counters, the wired interface's figures and,
 * where the platform supports wireless, the radio's. The network figures come from stored text
 * lines, so a collect call has to run before lineCopy fetches them. LineFields cuts each copied
 * line from left to right, and appendFields pairs the values with element names purely by
 * position. A list of names must therefore follow the order of the colons in its line.
 */
#include "settings/StatManager.h"

#include "base/GfStringOps.h"
#include "settings/StatManagerSystem.h"
#include "xml/XmlWriter.h"

namespace {

// Cuts the values of one line in turn: each the text behind the next colon up
// to the next blank, so "RX packets:12 errors:0" gives 12, then 0. Once the
// colons run out the fields are empty: starting again at the line's beginning
// would hand earlier values to later fields.
class LineFields {
public:
    explicit LineFields(GfString line)
        : m_line(std::move(line))
    {
    }

    std::string_view next() { return cut(1); }
    // The access point's address, whose own colons must not split it: it
    // starts behind the colon and the blank after "Access Point".
    std::string_view address() { return cut(2); }

private:
    std::string_view cut(std::size_t behindColon)
    {
        // The search resumes behind the last value: "a:1 b:22" gives 1 from the colon at index 1,
        // then 22 from the colon at index 5.
        std::size_t colon = m_line.find(':', m_position);
        // A colon that ends the line has no value behind it and counts as run out.
        if (colon == GfString::npos || colon + behindColon >= m_line.size()) {
            m_position = GfString::npos;
            return {};
        }
        std::size_t start = colon + behindColon;
        std::size_t end = m_line.find(' ', start);
        m_position = end;
        // The view points into m_line, so it must be used while this object lives.
        return std::string_view(m_line).substr(start, end == GfString::npos ? GfString::npos : end - start);
    }

    GfString m_line;
    std::size_t m_position = 0;
};

void appendElement(GfString& out, const char* name, std::string_view value)
{
    out += '<';
    out += name;
    out += '>';
    XmlWriter::escape(value, out);
    out += "</";
    out += name;
    out += '>';
}

void appendFields(GfString& out, LineFields& fields, std::initializer_list<const char*> names)
{
    // The names alone decide how many elements are written: a line that is too short still gives
    // each of them, with empty text.
    for (const char* name : names)
        appendElement(out, name, fields.next());
}

} // namespace

void StatManager::appendCounters(GfString& out, const char* element, std::initializer_list<Counter> counters)
{
    GfString number;
    out += '<';
    out += element;
    out += "><Total>";
    // Total and Rolling walk the same list, so both hold the same elements in the same order.
    for (const Counter& counter : counters)
        appendElement(out, counter.element, GfStringOps::fromUInt(number, getStatValue(counter.id), 10));
    out += "</Total><Rolling>";
    for (const Counter& counter : counters)
        appendElement(out, counter.element, GfStringOps::fromUInt(number, getRollingStatValue(counter.id), 10));
    out += "</Rolling></";
    out += element;
    out += '>';
}

void StatManager::getPanelStatsXML(GfString* out)
{
    // The document is appended to whatever the string already holds.
    if (!out)
        return;
    *out += "<?xml version=\"1.0\" ?><PanelStats>";
    appendCounters(
        *out, "Vorp", { { "Rx", VorpMsgsRecStat }, { "Proc", VorpMsgsProcStat }, { "Drop", VorpMsgsDroppedStat } });
    appendCounters(*out, "Blink", { { "Rx", BlinkMsgsRecStat }, { "Miss", BlinkMsgsMissedStat } });

    collectIpStats();
    *out += "<Ethernet>";
    LineFields receive(lineCopy(LineSet::Ip, 0));
    appendFields(*out, receive, { "RxPackets", "RxErrors", "RxDrops", "RxOverRuns", "RxFrames" });
    LineFields transmit(lineCopy(LineSet::Ip, 1));
    appendFields(*out, transmit, { "TxPackets", "TxErrors", "TxDrops", "TxOverRuns", "TxCarriers" });
    LineFields queue(lineCopy(LineSet::Ip, 2));
    appendFields(*out, queue, { "Collisions", "TxQueueLen" });
    LineFields bytes(lineCopy(LineSet::Ip, 3));
    // From "RX bytes:900 (900.0 B) TX bytes:40 (40.0 B)" this takes 900 and 40; the text in
    // parentheses has no colon and is passed over.
    appendFields(*out, bytes, { "RxBytes", "TxBytes" });
    *out += "</Ethernet>";

    if (m_system.supportsWireless()) {
        collectWirelessStats();
        *out += "<Wireless>";
        LineFields link(lineCopy(LineSet::Wireless, 0));
        appendFields(*out, link, { "Mode", "Frequency" });
        // Must come after Mode and Frequency, as the fields are cut in turn. next() would start on
        // the blank behind the colon and give an empty value.
        appendElement(*out, "WAPMAC", link.address());
        LineFields quality(lineCopy(LineSet::Wireless, 1));
        appendFields(*out, quality, { "LinkQual", "SigLvl", "NoiseLvl" });
        LineFields invalid(lineCopy(LineSet::Wireless, 2));
        appendFields(*out, invalid, { "RxInvNWID", "RxInvCryp", "RxInvFrag" });
        LineFields misses(lineCopy(LineSet::Wireless, 3));
        appendFields(*out, misses, { "TxExcRetry", "InvMisc", "MissBeacon" });
        *out += "</Wireless>";
    }
    *out += "</PanelStats>";
}
