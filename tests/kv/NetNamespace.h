// Moved to tests/support, where every test folder finds it.
#pragma once

#include "support/NetNamespace.h"
