// What the panel's registration with its registrar last came to, told in one
// line at the default level each time it changes: a registrar that does not
// answer is tried again every half minute, a refusal every five seconds, and
// a line at every try would bury the rest of the log; no line at all leaves
// an integrator no way to see why the panel does not register. A name that
// does not resolve is a condition of the site, not a fault of the program.
//
// Threads: the SIP poll thread and whoever restarts the service; one lock,
// held for the comparison, never across the log.
#pragma once

#include <mutex>
#include <string>

class SipRegistrationReport {
public:
    enum class Outcome { None, Registered, NoAnswer, Refused, Unresolved };

    // The registration with the registrar (its name or address) came to the
    // outcome (status: the refusal's code); logged when it differs from the
    // last one told.
    void tell(Outcome outcome, const std::string& registrar, int status = 0);

private:
    std::mutex m_mutex;
    Outcome m_outcome = Outcome::None;
    std::string m_registrar;
    int m_status = 0;
};
