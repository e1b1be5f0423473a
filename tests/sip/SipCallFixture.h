// A SIP stack with the panel's local session description (PCMU and
// telephone-event 0-15) and recording call hooks, for the call tests: every
// text the stack sends is kept, and ringing and media starts are counted.
#pragma once

#include "SipStackFixture.h"

#include "sip/ztsdp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SipCallFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Texts the stack sent whose start line begins with the text.
    std::vector<std::string> sent(const std::string& startLine) const;
    // A response of the application to the dialog's request of the method.
    int respond(ztsip_dialog* dialog, uint16_t status, uint32_t method = ZTSIP_METHOD_INVITE);
    // A request of the application on the dialog (or a new one), with the
    // local description when sdp is set.
    int request(uint32_t method, const std::string& uri, ztsip_dialog** dialog, bool sdp = false,
        ztsip_dialog* referring = nullptr);

    std::unique_ptr<SipStack> stack;

public:
    // Filled by the stack's hooks.
    static std::vector<std::string> s_sent;
    static int s_mediaStarts, s_mediaStops, s_rings, s_ringbacks, s_silences;

private:
    std::string m_localText;
    std::string m_contact;
    ztsdp_parms* m_local = nullptr;
};
