// The page managers of the program's setup pages, made in the platform's
// creation order (IMXSetup's factory). Null for a page this program does not
// have yet.
#pragma once

#include "setup/SetupPageId.h"
#include "setup/SetupPageManager.h"

#include <memory>

class Setup;

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& setup);
