// The page managers of the program's setup pages, made by id for IMXSetup
// in its creation order; null for a page the program does not have yet.
#pragma once

#include "setup/SetupPageId.h"
#include "setup/SetupPageManager.h"

#include <memory>

class Setup;

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& owner);
