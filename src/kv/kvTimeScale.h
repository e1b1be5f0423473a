// One process-wide scale for the layer's long waits: the 20 s lock-wait report
// slice, the 160 s watchdog limit, a thread's stop grace and every other nominal
// figure written in seconds. The panel runs at 1.0; tests shrink minutes of
// supervision to milliseconds without touching the logic. The start value comes
// from the environment variable KV_TIME_SCALE.
#pragma once

double kvTimeScale();
// A scale of 0 or less is ignored.
void kvTimeScaleSet(double scale);
// The real milliseconds for a nominal figure; never 0 for a positive figure.
long kvScaledMs(long nominalMs);
