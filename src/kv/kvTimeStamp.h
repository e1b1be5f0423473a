// The diagnostic time stamp of the layer's reports: "%02d/%02d %02d:%02d:%02d.%02ld",
// month, day, hour, minute, second and hundredths of a second in local time.
#pragma once

#include <cstddef>

// Writes the stamp (cut to fit, always terminated) and returns its length.
int kvTimeStamp(char* buffer, size_t size);
