// Building commands from texts that come from elsewhere (users, files, the
// master): a spliced text must stay one parameter, never become a second
// option or field.
#pragma once

#include <string>
#include <string_view>

// A %-option value (^BMF, ^RAF): "%" doubled. NUL bytes, which would end the
// command early, are dropped.
std::string cmdEscapeOptionValue(std::string_view text);
// A field read by cmdParseQuotedString: double-quoted, with backslash before
// every quote and backslash.
std::string cmdQuoteField(std::string_view text);
