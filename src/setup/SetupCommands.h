// The setup pages change their own buttons as the master changes a project's:
// with panel commands sent on port 0. These builders make the command texts;
// each ends exactly after its last field, so a caller that appends a text or
// an input mask gets a complete command. Numbers are decimal, booleans "1" or
// "0", fields separated by "," with no blanks.
#pragma once

#include "base/GfString.h"

#include <cstdint>

// "^TXT-address,states," (the caller appends the text).
GfString makeTextCommand(uint32_t address, uint32_t states);
// "^ENA-address,1" or "^ENA-address,0".
GfString makeEnableCommand(uint32_t address, bool enable);
// "^SHO-address,1" or "^SHO-address,0".
GfString makeShowCommand(uint32_t address, bool show);
// "^BIM-address," (the caller appends the mask).
GfString makeInputMaskCommand(uint32_t address);
// "^BML-address,length".
GfString makeMaxLengthCommand(uint32_t address, uint32_t length);
// Show: "^SSH-address,name,second,first"; hide: "^SHD-address,name,first".
GfString makeSubpageCommand(uint32_t address, bool show, const GfString& name, uint32_t first, uint32_t second);

// A text from outside (a file, a device, the network) made fit to end a
// command: the command language has no escape, and a line end or a NUL would
// cut the command or start another, so control characters become blanks.
GfString setupCommandText(const GfString& text);
