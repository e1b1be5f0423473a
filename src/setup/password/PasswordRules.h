// The password rule sets of the three security profiles: 0 accepts every
// text, 1 asks for a lowercase letter, a digit and 8 bytes, 2 adds an
// uppercase letter, a special byte (blank, punctuation, symbols, anything
// above 'z') and no byte repeated right after itself. The checks are on
// bytes: letters outside ASCII are neither lower- nor uppercase.
#pragma once

#include "core/PasswordRuleSet.h"

#include <cstddef>

namespace PasswordRules {

constexpr std::size_t c_minimumLength = 8;

bool hasLowercase(const char* text, std::size_t length);
bool hasUppercase(const char* text, std::size_t length);
bool hasDigit(const char* text, std::size_t length);
bool hasSpecial(const char* text, std::size_t length);
bool hasMinimumLength(const char* text, std::size_t length);
bool hasNoRepeat(const char* text, std::size_t length);

// The set of a profile; a profile outside 0..2 (a damaged settings file)
// gets the strictest.
const PasswordRuleSet* forProfile(int profile);

} // namespace PasswordRules
