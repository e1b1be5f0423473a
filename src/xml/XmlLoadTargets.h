// Where the start-up loads hand what their readers make, beyond the
// registries the readers fill themselves: the panel's passcode store, its page
// models, its project settings, its external buttons, and the font file
// reader. The program registers the panel's implementation with the file
// loader before the first load; each answer of this base is null, so a loader
// without a panel reads every file and drops what has no receiver.
#pragma once

#include <memory>

class ExternalButtonReceiver;
class Passcode;
class PanelModelFactory;
class ProjectPanelReceiver;
class XmlParser;

class XmlLoadTargets {
public:
    virtual ~XmlLoadTargets() = default;

    virtual Passcode* passcode() { return nullptr; }
    virtual PanelModelFactory* pageFactory() { return nullptr; }
    virtual ProjectPanelReceiver* projectPanel() { return nullptr; }
    virtual ExternalButtonReceiver* externalButtons() { return nullptr; }
    // A reader of font files for the system (1) or the project (0) list;
    // null when there is none, and the font files are then not read.
    virtual std::unique_ptr<XmlParser> createFontReader(int /*system*/) { return nullptr; }
};
