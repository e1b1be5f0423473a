// The system popups' names: those of the registered setup pages, or the
// base setup's when none are registered (tools and tests).
#pragma once

class SetupInterface;

SetupInterface& setupPopupNames();
