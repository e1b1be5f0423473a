#include "vorp/ScanEvent.h"

ScanEvent::~ScanEvent() = default;
