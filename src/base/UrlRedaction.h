// Addresses as they may be shown: the user information of a URL
// ("user:password@" after the scheme) never reaches a log line or a text for
// the master.
#pragma once

#include "base/GfString.h"

#include <string_view>

// The URL with its user information cut to the user name and "***" in place
// of a password ("rtsp://admin:***@cam/live"); a URL without one unchanged.
GfString redactUrl(std::string_view url);
