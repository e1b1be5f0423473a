// The page managers of the program's setup pages, made by id for IMXSetup
// in its creation order, over the program's application, panel and
// statistics; null for a page the program does not have yet.
#pragma once

#include "setup/SetupPageId.h"
#include "setup/SetupPageManager.h"

#include <memory>

class App;
class Panel;
class Setup;
class StatManager;

std::unique_ptr<SetupPageManager> makeProgramSetupPage(
    SetupPageId id, Setup& owner, App& app, Panel& panel, StatManager& stats);
