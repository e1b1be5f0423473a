// The page managers of the program's setup pages: the one of an id, made for
// the setup object that owns it, over the panel's settings; null for a page
// this program does not have.
#pragma once

#include "setup/SetupPageId.h"

#include <memory>

class PanelSetup;
class Setup;
class SetupPageManager;

std::unique_ptr<SetupPageManager> makeSetupPage(SetupPageId id, Setup& owner, const PanelSetup& panelSetup);
