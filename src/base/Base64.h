// Base64 of the application (RFC 4648 standard alphabet, '=' padding, no line
// breaks) on byte strings of any content: stored credentials, basic
// authorisation and the like. The operating-system layer has its own variant
// on zero-terminated text (kv/kvBase64.h).
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

// FIXME: drop the template for plain GfString signatures once that string
// type has landed; until then any byte string with data/size/resize serves.
template <class Str>
concept Base64String = requires(Str s, const Str& cs, std::size_t n)
{
    {
        cs.data()
        } -> std::convertible_to<const char*>;
    {
        cs.size()
        } -> std::convertible_to<std::size_t>;
    s.resize(n);
};

namespace base64detail {
// Writes the text of in to out (room for 4 * ceil(n / 3)); returns its length.
std::size_t encode(std::string_view in, char* out);
// Writes the bytes of in to out (room for in.size() / 4 * 3); returns their
// count, or 0 for text that is not well-formed Base64 (logged).
std::size_t decode(std::string_view in, char* out);
} // namespace base64detail

// Every 3 bytes give 4 characters; a last group of 1 or 2 bytes is padded.
template <Base64String Str> Str base64Encode(const Str& in)
{
    Str out;
    out.resize((in.size() + 2) / 3 * 4);
    out.resize(base64detail::encode(std::string_view(in.data(), in.size()), out.data()));
    return out;
}

// The bytes of well-formed Base64 text (a non-zero multiple of 4 characters of
// the alphabet, '=' only as the padding of the last group); empty otherwise.
template <Base64String Str> Str base64Decode(const Str& in)
{
    Str out;
    out.resize(in.size() / 4 * 3);
    out.resize(base64detail::decode(std::string_view(in.data(), in.size()), out.data()));
    return out;
}
