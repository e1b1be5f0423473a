// The system popups' names: those of the registered setup pages, or the
// base setup's when none are registered (tools and tests).
#pragma once

#include "core/ServiceRef.h"

class SetupInterface;

SetupInterface& setupPopupNames(const ServiceRef<SetupInterface>& setup);
