// What the project loader fills in the panel: the project file's panelSetup
// elements (ports, channels and levels reach the dispatchers), user IR
// slots, resources and subpage sets; the page reader's pages and popups,
// which become the panel's; the external buttons; the docking cradle's
// passcode store from "passcode.leq".
#pragma once

#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlLoadTargets.h"
#include "settings/Passcode.h"
#include "ui/panel/PanelModelBuilder.h"
#include "ui/panel/PanelPageSink.h"

#include <memory>

class PanelInput;
class PanelPageStore;
class PanelResources;
class PanelSetup;

class PanelLoadTargets final : public ProjectPanelReceiver, public XmlLoadTargets {
public:
    // The settings, resources and pages go to their parts; the external
    // buttons to the input's manager.
    PanelLoadTargets(PanelSetup& setup, PanelResources& resources, PanelPageStore& store, PanelInput& input,
        const PanelServices& services)
        : m_setup(setup)
        , m_resources(resources)
        , m_input(input)
        , m_pageSink(store, *this)
        , m_pageBuilder(m_pageSink, services)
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
    PanelSetup& m_setup;
    PanelResources& m_resources;
    PanelInput& m_input;
    PanelPageSink m_pageSink;
    PanelModelBuilder m_pageBuilder;
    std::unique_ptr<Passcode> m_passcode = std::make_unique<Passcode>();
};
