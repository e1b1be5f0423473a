// Base64 of the application (RFC 4648 standard alphabet, '=' padding, no line
// breaks) on byte strings of any content: stored credentials, basic
// authorisation and the like. The operating-system layer has its own variant
// on zero-terminated text (kv/kvBase64.h).
#pragma once

#include "base/GfString.h"

// Every 3 bytes give 4 characters; a last group of 1 or 2 bytes is padded.
GfString base64Encode(const GfString& in);
// The bytes of well-formed Base64 text: a multiple of 4 characters of the
// alphabet, '=' only as the padding of the last group. Anything else decodes
// to the empty string with a logged error.
GfString base64Decode(const GfString& in);
