// libvncclient as the oracle: it decodes the same server's stream, and its
// frame is compared with the engine's.
#pragma once

#include "Picture.h"

#include <cstdint>

// Connects libvncclient to the loopback port with the engine's pixel format
// (big-endian 888 in 32 bits or RGB565 at bytesPerPixel 2, expanded by the
// engine's rule) and runs it until its frame shows expected or timeoutMs
// passes; the frame it has then. Empty when it could not connect.
Picture vncClientFrame(uint16_t port, int bytesPerPixel, const Picture& expected, int timeoutMs);
