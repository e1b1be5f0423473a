// The page managers of the program's setup pages, made for the platform's
// setup object in its creation order; null for a page the program has not.
#pragma once

#include "setup/SetupPageId.h"

#include <memory>

class Setup;
class SetupPageManager;

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& owner);
