// The project reader's panel as the file loader hands it over: every element
// goes on to the panel (when there is one), and the loader notes the first
// screen size a panelSetup section names, the size the setup pages were made
// for, which the setup-page load centres by.
#pragma once

#include "loader/ProjectPanelReceiver.h"

class XmlFileLoader;

class XmlPanelSizeTap : public ProjectPanelReceiver {
public:
    // Neither is owned; panel may be null.
    XmlPanelSizeTap(XmlFileLoader* loader, ProjectPanelReceiver* panel)
        : m_loader(loader)
        , m_panel(panel)
    {
    }

    void setParameter(int id, const char* text, const XmlAttributes* attributes) override;
    bool setUserIrPort(int user, std::uint32_t port) override;
    void addResource(const ProjectResourceRecord& resource) override;
    void addSubpageGroup(const SubpageGroupRecord& group) override;
    // The panel's answer; without a panel, the loader's own flag.
    bool loadingSetupPages() const override;

private:
    XmlFileLoader* m_loader;
    ProjectPanelReceiver* m_panel;
};
