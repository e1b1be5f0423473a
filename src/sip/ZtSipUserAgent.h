// The panel's SIP telephone: three call lines over one stack service made
// from the SIP settings, the poll thread "ZtSipUserAgent" that drives the
// stack, the call operations of ISipUserAgent and the handling of what the
// stack reports.
//
// Locks: the stack lock first, then the agent's own recursive mutex. The
// poll pass holds the stack lock when it calls back into the agent, so every
// other entry takes the two in the same order (AgentLock).
#pragma once

#include "base/NamedThread.h"
#include "core/ISipUserAgent.h"
#include "sip/SipLine.h"
#include "sip/SipRegistrationReport.h"
#include "sip/SipUserAgentManager.h"
#include "sip/ztsip_service.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ztsip_msg;
struct ztsip_dialog;
struct ztsdp_parms;

class ZtSipUserAgent : public ISipUserAgent, public SipUserAgentManager {
public:
    static constexpr int c_lines = 4;
    static constexpr int c_callLines = 3;
    // Incoming calls ring on lines 0 and 1 only; a watcher of the panel's
    // presence may take line 2 alone, so that watchers never make the panel
    // busy for calls.
    static constexpr int c_watcherLine = 2;
    static constexpr int c_pollPeriodMs = 50;
    static constexpr uint32_t c_registerRetryMs = 5000;
    // A registrar's name that did not resolve is looked up again this much
    // later: a name server that comes up after the panel, or learns the name
    // later, would otherwise leave the panel unregistered until its settings
    // change or its master reconnects.
    static constexpr uint32_t c_unresolvedRetryMs = 30000;

    // The program's agent, made by the first call over the services given.
    static ZtSipUserAgent* Instance(const SipServices& services);
    // The program's agent once made; null before.
    static ZtSipUserAgent* Instance();
    // A fresh agent (tests; the program has the one of Instance).
    explicit ZtSipUserAgent(const SipServices& services);
    ~ZtSipUserAgent() override;
    ZtSipUserAgent(const ZtSipUserAgent&) = delete;
    ZtSipUserAgent& operator=(const ZtSipUserAgent&) = delete;

    // Stops the poll thread and closes the service (the program's end).
    void shutdown();

    int GetRegistrationState() override { return registrationState(); }
    bool IsCallActive() override;
    bool AllLinesIdle() override;
    void Call(const char* address, int a, int b, uint16_t mode) override;
    int MakeCall(const char* number, uint16_t port, int* connectionId) override;
    int Answer(uint16_t port, int* connectionId) override;
    void EndAllCallsNotify() override;
    void EndIntercomCall() override;
    int EndCall(int connectionId) override;
    int DeclineCall(int connectionId) override;
    int Hold(int connectionId) override;
    void ModifyStream(const char* command, int a, int b, int c, int d, int e) override;
    bool IsMicMuted() override;
    bool IsSipSupported() override;
    void ConfigUpdate() override;
    int SendDtmf(int event, int volume, int duration) override;
    void DtmfReceive(bool end, int event, uint32_t timestamp, int volume, int duration) override;
    int Transfer(int connectionId, int target) override;
    int Redial(uint16_t port) override;
    const char* GetLastNumber() override { return m_lastNumber; }
    void SetPrivacy(bool on) override { m_privacy = on; }
    bool GetPrivacy() override { return m_privacy; }
    void SetAutoAnswer(bool on) override { m_autoAnswer = on; }
    bool GetAutoAnswer() override { return m_autoAnswer; }
    void MessageWaiting() override;
    void LineState() override;
    void Disconnect() override;
    void setReRegisterAfterCallEnd(bool on) override { m_reRegisterAfterCallEnd = on; }
    bool getReRegisterAfterCallEnd() override { return m_reRegisterAfterCallEnd; }

    // The one entry that sends through the stack; a ztsip_result_code.
    int SendMessage(int connectionId, uint32_t method, uint32_t responseMethod, uint16_t status, const char* a1,
        const char* a2, const char* a3, const char* a4);

    static void SipStackCallback(void* context, ztsip_msg* message, void* third);
    void ProcessSipMessage(ztsip_serv* service, ztsip_msg* message, void* dialog);
    static const char* MethodName(uint32_t method);
    // The Replaces value of a Refer-To text, "%XX" decoded; the text is cut
    // at its headers.
    static std::string SplitReferTo(std::string& referTo);
    // The status of a "message/sipfrag" body ("SIP/2.0 486 Busy Here"); 0
    // when it holds none.
    static int SipfragStatus(const uint8_t* body, uint32_t length);
    enum class TransferState { Pending, Done, Failed };
    // What a transfer's NOTIFY tells: its sipfrag's status and whether the
    // subscription ended with it.
    static TransferState TransferOutcome(int sipfragStatus, bool ended);
    // The presence document of the panel's NOTIFY: always "busy", its
    // entity the contact.
    static std::string BuildPresenceBody(const char* contact);
    // Event, Content-Type and that document into a NOTIFY; a field result.
    static int AttachPresence(ztsip_msg* message, const char* contact);

    // One pass of the poll thread: restart requests, then the stack.
    void PollOnce();
    const SipLine& line(int index) const { return m_lines[index]; }
    ztsip_serv* service() const { return m_service; }

private:
    class AgentLock {
    public:
        explicit AgentLock(ZtSipUserAgent& agent);
        ~AgentLock();
        AgentLock(const AgentLock&) = delete;
        AgentLock& operator=(const AgentLock&) = delete;

    private:
        ZtSipUserAgent& m_agent;
    };

    void pollThread();
    void ClearDialogContext(int connectionId);
    void resetLinesInUse();
    void InitializeConfig();
    void rebuildSdp();
    int createService();
    void deleteService();
    int restart();
    // Whether a call is up, so that a restart of the service (what) must
    // wait: it would delete the call's dialog.
    bool restartWaitsForCall(const char* what);
    void endOfCallRule(const char* where);
    void reportFatal(uint32_t errorId);
    int fillInvite(SipLine& line, int connectionId, ztsip_msg* message, const char* a1, const char* a2, const char* a3,
        const char* a4, bool* skip);
    // The steps of ProcessSipMessage, in the order it takes them.
    void handleServiceFailure(ztsip_msg* message);
    void logReceived(ztsip_msg* message);
    // A message of a dialog without a line: an INVITE takes a free line
    // (id); false when the message ends here.
    bool admitWithoutLine(ztsip_msg* message, ztsip_dialog* dialog, int& id);
    bool takeIncomingCall(ztsip_msg* message, ztsip_dialog* dialog, int& id);
    // A re-INVITE (answered 200 at once) or an UPDATE on a line's call.
    void takeOfferInCall(int id, ztsip_msg* message);
    // What the message does to its line (id 3: none).
    void dispatchToLine(int id, ztsip_msg* message, ztsip_dialog* dialog);
    void handleAck(int id, ztsip_msg* message);
    void handleBye(int id);
    void handleCancel(int id);
    void logRequestBody(ztsip_msg* message);
    void handleRegisterResponse(ztsip_msg* message);
    // The registrar as the registration report names it: the proxy and its
    // port.
    std::string registrarName() const;
    void handleResponse(int id, ztsip_msg* message);
    void handleLocalStatus(int id, ztsip_msg* message);
    // A watcher's subscription ended (unsubscribed or lapsed): its line is free.
    void endWatch(int id, const char* why);
    void handleRefer(ztsip_msg* message, ztsip_dialog* dialog);
    void handleNotify(int id, ztsip_msg* message);
    // A transfer's NOTIFY: false when its sipfrag tells of a failure (or the
    // subscription ends without success), which is then reported.
    bool transferProgress(int id, ztsip_msg* message);
    // The master hears the transfer's outcome; the line keeps its call, or
    // is freed when the call has ended already.
    void transferFinished(int id, bool done);
    // The far end's BYE during a transfer ends the call, not the transfer:
    // true when the line waits for the final NOTIFY.
    bool transferOutlivesCall(int id);
    // A transfer whose call ended and whose final NOTIFY never came is
    // reported failed once its wait is over.
    void expireTransfers();
    void takeDialogTexts(SipLine& line, ztsip_msg* message);
    void CheckForHold(ztsip_msg* message, SipLine& line);
    void ParseMessageSummary(ztsip_msg* message);
    int findLine(ztsip_msg* message, ztsip_dialog* dialog) const;
    int firstFreeLine(int last) const;
    // Refuses (486) a request of the given method that found no line, on
    // that request's own transaction.
    void answerNoLine(ztsip_dialog* dialog, uint32_t method, const char* what);
    void takeWatcher(ztsip_dialog* dialog);

    // Spawned by name, so that the thread table's row of that name gives its
    // priority and stack.
    NamedThread m_thread;
    std::atomic<bool> m_stop { false };
    // Set on the poll thread's callbacks: the poll thread itself restarts
    // the service after its pass (a callback may not delete its service).
    std::atomic<bool> m_restartRequest { false };
    SipRegistrationReport m_registrationReport;
    std::atomic<bool> m_rebuildRequest { false };
    std::atomic<bool> m_failedRestart { false };
    // The stack's live heap blocks at the last "SIP stats" line.
    long m_statsMemory = 0;
    // A restart asked for while a call was up.
    std::atomic<bool> m_deferredRestart { false };
    // When the refused or unresolved registration is tried again (the
    // stack's clock).
    uint32_t m_retryAt = 0;
    // What waits for the call up now, each told once.
    std::vector<const char*> m_waitsTold;
    bool m_autoAnswer = false;
    bool m_privacy = false;
    char m_lastNumber[300] {};
    char m_displayName[300] {};
    char m_userAgentText[300] {};
    bool m_messageWaiting = false;
    int m_counts[4] {};
    bool m_reRegisterAfterCallEnd = false;
    ztsip_serv* m_service = nullptr;
    ztsip_serv_config m_config {};
    ztsip_xport m_xport {};
    std::string m_nextHopHost;
    SipLine m_lines[c_lines];
    bool m_restartPending = false;
    ztsdp_parms* m_sdp = nullptr;
    char* m_sdpText = nullptr;
    uint32_t m_sdpLength = 0;
    std::recursive_mutex m_mutex;
};
