// What the project loader fills in the panel: the project file's panelSetup
// elements (ports, channels and levels reach the dispatchers), user IR
// slots, resources and subpage sets; the page reader's pages and popups,
// which become the panel's; the external buttons; the docking cradle's
// passcode store from "passcode.leq".
#pragma once

#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlLoadTargets.h"
#include "settings/Passcode.h"
#include "ui/PanelModelBuilder.h"
#include "ui/PanelPageSink.h"

#include <memory>

class Panel;

class PanelLoadTargets final : public ProjectPanelReceiver, public XmlLoadTargets {
public:
    explicit PanelLoadTargets(Panel& panel)
        : m_panel(panel)
        , m_pageSink(panel)
    {
    }
    PanelLoadTargets(const PanelLoadTargets&) = delete;
    PanelLoadTargets& operator=(const PanelLoadTargets&) = delete;

    void setParameter(int id, const char* text, const XmlAttributes* attributes) override;
    bool setUserIrPort(int user, uint32_t port) override;
    void addResource(const ProjectResourceRecord& resource) override;
    void addSubpageGroup(const SubpageGroupRecord& group) override;
    bool loadingSetupPages() const override;

    ProjectPanelReceiver* projectPanel() override { return this; }
    ExternalButtonReceiver* externalButtons() override;
    PanelModelFactory* pageFactory() override { return &m_pageBuilder; }
    Passcode* passcode() override { return m_passcode.get(); }

private:
    Panel& m_panel;
    PanelPageSink m_pageSink;
    PanelModelBuilder m_pageBuilder { m_pageSink };
    std::unique_ptr<Passcode> m_passcode = std::make_unique<Passcode>();
};
