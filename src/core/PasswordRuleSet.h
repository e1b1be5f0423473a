// The password rules of the active security profile: a list of checks that a
// new protected-page password, user code or web-control password must all
// pass. The setup pages own the sets; the other subsystems reach them through
// SetupInterface::getPasswordRules.
#pragma once

#include <cstddef>

// True when the text (length bytes, not terminated) passes.
using PasswordRule = bool (*)(const char* text, std::size_t length);

struct PasswordRuleSet {
    const PasswordRule* rules = nullptr;
    int count = 0;

    // Every rule in order, stopping at the first that fails; no rule at all
    // passes everything.
    bool accepts(const char* text, std::size_t length) const
    {
        for (int i = 0; i < count; ++i) {
            if (!rules[i](text, length))
                return false;
        }
        return true;
    }
};
