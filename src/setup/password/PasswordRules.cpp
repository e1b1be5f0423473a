#include "setup/password/PasswordRules.h"

#include <iterator>

namespace PasswordRules {

namespace {

    template <class Test> bool anyByte(const char* text, std::size_t length, Test test)
    {
        for (std::size_t i = 0; i < length; ++i) {
            if (test(static_cast<unsigned char>(text[i])))
                return true;
        }
        return false;
    }

    constexpr PasswordRule c_profile1[] = { hasLowercase, hasDigit, hasMinimumLength };
    constexpr PasswordRule c_profile2[]
        = { hasLowercase, hasUppercase, hasDigit, hasSpecial, hasMinimumLength, hasNoRepeat };

    const PasswordRuleSet c_sets[] = {
        { nullptr, 0 },
        { c_profile1, static_cast<int>(std::size(c_profile1)) },
        { c_profile2, static_cast<int>(std::size(c_profile2)) },
    };

} // namespace

bool hasLowercase(const char* text, std::size_t length)
{
    return anyByte(text, length, [](unsigned char c) { return c >= 'a' && c <= 'z'; });
}

bool hasUppercase(const char* text, std::size_t length)
{
    return anyByte(text, length, [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
}

bool hasDigit(const char* text, std::size_t length)
{
    return anyByte(text, length, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool hasSpecial(const char* text, std::size_t length)
{
    return anyByte(text, length, [](unsigned char c) {
        return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || c >= 123;
    });
}

bool hasMinimumLength(const char*, std::size_t length)
{
    return length >= c_minimumLength;
}

bool hasNoRepeat(const char* text, std::size_t length)
{
    for (std::size_t i = 1; i < length; ++i) {
        if (text[i] == text[i - 1])
            return false;
    }
    return true;
}

const PasswordRuleSet* forProfile(int profile)
{
    if (profile < 0 || profile >= static_cast<int>(std::size(c_sets)))
        return &c_sets[std::size(c_sets) - 1];
    return &c_sets[profile];
}

} // namespace PasswordRules
