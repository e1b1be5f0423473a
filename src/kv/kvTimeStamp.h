// The diagnostic time stamp of the layer's reports: "%02d/%02d %02d:%02d:%02d.%02ld",
// month, day, hour, minute, second and hundredths of a second in local time.
#pragma once

#include <cstddef>
#include <sys/time.h>

// Writes the stamp of now (cut to fit, always terminated) and returns its length.
int kvTimeStamp(char* buffer, size_t size);
// The same for a given time.
int kvTimeStampOf(const timeval& time, char* buffer, size_t size);
