// The panel as notifier of its own presence (RFC 6665): a watcher's
// SUBSCRIBE is granted for a bounded time, its first one is answered by the
// application only once it has given the watcher a line, and a grant that
// runs out unrefreshed ends the watch. Runs on the stack's thread.
#pragma once

#include <cstdint>

struct ztsip_dialog;
struct ztsip_msg;

// What a SUBSCRIBE that names no expiry is granted, and the most any is:
// a watcher that wants longer refreshes within the hour.
constexpr uint32_t c_ztsipPresenceExpiry = 3600;
constexpr uint32_t c_ztsipPresenceMaxExpiry = 3600;

// The time a watcher's SUBSCRIBE is granted: the default when it has no
// Expires header, what it asks up to the maximum, 0 when it ends the watch.
uint32_t ztsip_presence_grant(const ztsip_msg* subscribe);
// Whether the dialog's first SUBSCRIBE still waits for the application's
// answer (a 2xx once it has a line for the watcher, else a refusal).
bool ztsip_presence_awaits_answer(const ztsip_dialog* dialog);
// Called before an answer to a watcher's SUBSCRIBE leaves: a 2xx carries the
// grant and arms its lapse (or ends the watch when the grant is 0), a
// refusal ends the dialog after the clean-up time.
void ztsip_presence_on_answer(ztsip_dialog* dialog, ztsip_msg* response);
