// Test helpers for the project and page file readers: a model factory and a
// panel receiver that record every call as a line of text, and a capture of
// the xml category's log lines.
#pragma once

#include "base/Logger.h"
#include "loader/PanelModelFactory.h"
#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPanelParser.h"
#include "resources/PageFileList.h"
#include "settings/LocalInfo.h"
#include "support/LineCollector.h" // tests/base
#include "xml/XmlDataPaths.h"

#include <string>
#include <vector>

namespace xmltest {

inline std::string geometry(const PanelRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x"
        + std::to_string(r.height);
}

// "0:3,1:2": index and element count of each state, in list order.
inline std::string states(const std::vector<PanelStateRecord>& list)
{
    std::string out;
    for (const PanelStateRecord& s : list)
        out += (out.empty() ? "" : ",") + std::to_string(s.index) + ":" + std::to_string(s.elements.size());
    return out;
}

// The text of the last element with that id, or "-".
inline std::string text(const std::vector<XmlElementRecord>& elements, int id)
{
    std::string out = "-";
    for (const XmlElementRecord& e : elements)
        if (e.id == id)
            out = std::string(e.text);
    return out;
}

inline const char* kindName(PanelPageKind kind)
{
    switch (kind) {
    case PanelPageKind::Page:
        return "page";
    case PanelPageKind::Popup:
        return "popup";
    case PanelPageKind::Subpage:
        return "subpage";
    }
    return "?";
}

class RecordingFactory : public PanelModelFactory {
public:
    void beginPage(PanelPageKind kind) override { calls.push_back(std::string("begin ") + kindName(kind)); }
    void addButton(const PanelButtonRecord& b) override
    {
        std::string line = std::string("button ")
            + XmlParser::lookupName(XmlPanelParser::c_ButtonTypeTable, static_cast<int>(b.type)) + " "
            + geometry(b.geometry);
        if (b.vp)
            line += " vp=" + std::to_string(b.vp);
        if (!b.states.empty())
            line += " states=" + states(b.states);
        calls.push_back(line);
        buttons.push_back(b);
    }
    void addPage(const PanelPageRecord& p) override
    {
        std::string line
            = std::string("add ") + kindName(p.kind) + " " + text(p.elements, 2) + " " + geometry(p.geometry);
        if (!p.states.empty())
            line += " states=" + states(p.states);
        if (p.placement == PanelPlacement::Offset)
            line += " offset=" + std::to_string(p.xOffset) + "," + std::to_string(p.yOffset);
        else if (p.placement == PanelPlacement::Centre)
            line += " centre";
        calls.push_back(line);
        pages.push_back(p);
    }
    void dropPage() override { calls.push_back("drop"); }

    std::vector<std::string> calls;
    std::vector<PanelButtonRecord> buttons;
    std::vector<PanelPageRecord> pages;
};

class RecordingPanel : public ProjectPanelReceiver {
public:
    void setParameter(int id, const char* value, const XmlAttributes*) override
    {
        calls.push_back("set " + std::to_string(id) + "=" + value);
    }
    bool setUserIrPort(int user, std::uint32_t port) override
    {
        calls.push_back("ir " + std::to_string(user) + "=" + std::to_string(port));
        return user >= 1 && user <= 8;
    }
    void addResource(const ProjectResourceRecord& resource) override
    {
        std::string line = "resource";
        for (const XmlElementRecord& e : resource.elements)
            line += " " + std::to_string(e.id) + "=" + std::string(e.text);
        calls.push_back(line);
    }
    void addSubpageGroup(const SubpageGroupRecord& group) override
    {
        std::string line = "group " + std::to_string(group.id) + " " + std::string(group.name);
        for (std::uint32_t id : group.pageIds)
            line += " " + std::to_string(id);
        calls.push_back(line);
    }
    bool loadingSetupPages() const override { return setupPages; }

    bool setupPages = false;
    std::vector<std::string> calls;
};

// Page loads into a recording factory; the project's own settings are not
// what these loads compare.
class RecordingTargets : public XmlLoadTargets {
public:
    PanelModelFactory* pageFactory() override { return &factory; }
    RecordingFactory factory;
};

// The loader on the project "QELPanel/" of the data directory dataDir, with
// settings of the test's own, no support files and an empty page list.
inline void loadFrom(XmlFileLoader* loader, const std::string& dataDir, LocalInfo* settings)
{
    loader->paths()->setDataDirectory(GfString(dataDir));
    loader->paths()->setProjectDirectoryName("QELPanel/");
    loader->paths()->clearSupportFileNames();
    loader->setSettings(settings);
    PageFileList::getInstance()->clear();
}

// One load of the project's files into targets, by that many page readers.
inline bool loadProject(XmlFileLoader* loader, RecordingTargets& targets, int readers)
{
    loader->setTargets(&targets);
    loader->setPageReaders(readers);
    const bool loaded = loader->loadProjectFiles();
    loader->setTargets(nullptr);
    return loaded;
}

// Every line of the xml category, at full detail, while it lives.
class XmlLogCapture {
public:
    XmlLogCapture() { Logger::Instance()->Enable("xml"); }
    ~XmlLogCapture() { kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2); }
    std::vector<std::string> with(const std::string& text) const { return m_lines.with(text); }

private:
    LineCollector m_lines;
};

} // namespace xmltest
