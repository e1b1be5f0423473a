// Where the start-up loads hand what their readers make, beyond the
// registries the readers fill themselves: the panel's passcode store, its page
// models, its project settings and its external buttons. The program registers the panel's implementation with the file
// loader before the first load; each answer of this base is null, so a loader
// without a panel reads every file and drops what has no receiver.
#pragma once

class ExternalButtonReceiver;
class Passcode;
class PanelModelFactory;
class ProjectPanelReceiver;

class XmlLoadTargets {
public:
    virtual ~XmlLoadTargets() = default;

    virtual Passcode* passcode() { return nullptr; }
    virtual PanelModelFactory* pageFactory() { return nullptr; }
    virtual ProjectPanelReceiver* projectPanel() { return nullptr; }
    virtual ExternalButtonReceiver* externalButtons() { return nullptr; }
};
