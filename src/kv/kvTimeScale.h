// One place where long waits of the layer are scaled. The program waits 30 s
// for the system-call helper, 20 s between lock reports and so on; tests set a
// small factor (or P7_TIME_SCALE in the environment of a program they start)
// so those waits last milliseconds. The factor is 1 on the panel.
#pragma once

#include <cstdint>

// The factor in force: P7_TIME_SCALE when it holds a positive number, else 1,
// unless kvTimeScaleSet has chosen one.
double kvTimeScaleGet();

// Chooses the factor; a value of 0 or less restores the default.
void kvTimeScaleSet(double factor);

// ms scaled by the factor. -1 (no limit) and 0 (only try) keep their meaning;
// a positive wait stays at least 1 ms.
int64_t kvTimeScaleMs(int64_t ms);
