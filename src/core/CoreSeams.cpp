#include "core/CoreSeams.h"

namespace coreseam {

void timersStart() { }
void timersStopAll() { }

} // namespace coreseam
