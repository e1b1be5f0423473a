// The user agent's side of the stack's call hooks: the ringer and ringback
// through the sound manager, and the call's audio streams through the
// application's call media path (IRtpStreamManager): a settled description
// starts them toward the peer's endpoint, the dialog's end or a new
// description stops them.
#pragma once

#include <string>

struct SipServices;
struct ztsip_dialog;

namespace SipCallHooks {

// Makes these the stack's hooks, over the services they ring and stream
// through.
void install(const SipServices& services);
// The ringer file of a caller inside the project's sounds folder: empty when
// the caller's user part could leave the folder or does not fit a name.
std::string callerRingerPath(const std::string& userPart);
// 0 or 8, whichever the format list of the dialog's audio names first.
int payloadType(const unsigned short* formats, int count);

} // namespace SipCallHooks
