/*
 * Hands the tests the message files of one directory by stem and turns a parsed message into
 * comparable text. The names sipCorpusNames returns fit sipCorpusRead, since one strips the .sip
 * ending that the other adds back through sipCorpusPath. sipDump walks four tables of field
 * numbers and asks the parser for each text, so a field in none of the tables cannot make two
 * dumps differ.
 */
#include "SipCorpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string sipCorpusPath(const std::string& name)
{
    return std::string(ZEV_TEST_DATA) + "/" + name + ".sip";
}

std::string sipCorpusRead(const std::string& name)
{
    // Binary mode keeps the CR LF line ends as stored. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(sipCorpusPath(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> sipCorpusNames()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ZEV_TEST_DATA))
        if (e.path().extension() == ".sip")
            names.push_back(e.path().stem().string());
    // The directory iterator promises no order, so sorting keeps the list stable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

std::string sipDump(ztsip_msg* msg)
{
    std::ostringstream out;
    out << "type " << msg->type << " status " << msg->status_code << " parse " << msg->parse_status << " cseq "
        << msg->cseq << " " << msg->cseq_method << " mf " << int(msg->max_forwards) << " body " << msg->body_type
        << " cl " << msg->content_length << " exp " << msg->expires << " ev " << msg->event_package << "/"
        << msg->event_id << " ss " << msg->subscr_state_id << "\n";
    static const int listFields[]
        = { 2, 3, 5, 17, 18, 20, 21, 22, 24, 26, 28, 30, 31, 32, 33, 38, 42, 44, 46, 48, 52, 54, 67 };
    static const int paramOf[] = { 4, 19, 23, 25, 27, 29, 39, 43, 45, 47, 49, 53, 69 };
    static const int singles[] = { 1, 6, 7, 9, 10, 11, 12, 13, 14, 16, 34, 40, 50, 61, 63, 64, 66, 70, 71, 73, 74, 76,
        77, 78, 80, 82, 84, 85, 91 };
    static const int singleParams[] = { 8, 15, 62, 65, 72, 75, 79, 86, 92 };
    for (int f : singles) {
        ztsip_field_text t = ztsip_msg_get(msg, f);
        // Empty singles are left out; counted parameters and list entries are printed even when
        // empty.
        if (t.length)
            out << f << ": " << t.text << "\n";
    }
    for (int f : singleParams)
        for (uint32_t p = 1; p <= ztsip_msg_param_count(msg, f, 1); ++p)
            out << f << "." << p << ": " << ztsip_msg_get(msg, f, 1, p).text << "\n";
    for (int f : listFields)
        for (uint32_t i = 1; i <= ztsip_msg_field_count(msg, f); ++i)
            out << f << "[" << i << "]: " << ztsip_msg_get(msg, f, i).text << "\n";
    for (int f : paramOf)
        for (uint32_t i = 1; i <= ztsip_msg_field_count(msg, f); ++i)
            for (uint32_t p = 1; p <= ztsip_msg_param_count(msg, f, i); ++p)
                out << f << "[" << i << "]." << p << ": " << ztsip_msg_get(msg, f, i, p).text << "\n";
    return out.str();
}
