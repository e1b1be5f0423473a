/*
 * Compares each registration result with the last one kept and logs it only when the outcome, the
 * registrar or the status differs.
 */
#include "sip/SipRegistrationReport.h"

#include "base/Logger.h"

void SipRegistrationReport::tell(Outcome outcome, const std::string& registrar, int status)
{
    {
        std::lock_guard lock(m_mutex);
        if (outcome == m_outcome && registrar == m_registrar && status == m_status)
            return;
        // Kept before the lock is released, so a second thread bringing the same result returns
        // early. A refusal with 403 after one with 401 differs in status and is told again.
        m_outcome = outcome;
        m_registrar = registrar;
        m_status = status;
    }
    Logger* log = Logger::Instance();
    const char* name = registrar.c_str();
    switch (outcome) {
    case Outcome::Registered:
        log->Log(LogCat::Sip, LogLevel::Info, "SIP registration with %s complete", name);
        break;
    case Outcome::NoAnswer:
        log->Log(LogCat::Sip, LogLevel::Error, "SIP registration with %s failed: no answer", name);
        break;
    case Outcome::Refused:
        log->Log(LogCat::Sip, LogLevel::Error, "SIP registration with %s failed: refused with %d", name, status);
        break;
    case Outcome::Unresolved:
        log->Log(LogCat::Sip, LogLevel::Error, "SIP registration with %s failed: the name does not resolve", name);
        break;
    // None writes no line but is remembered, so the same failure after it is logged again.
    case Outcome::None:
        break;
    }
}
