// The reader of a project file ("prj.leq"), the table of contents of a
// project: version and project information, the names of the palette, font
// and icon files, the panel settings, the list of page files, the
// dynamic-image resources and the subpage sets. It creates no page itself:
// each element goes to its receiver (the file loader's support file names,
// ProjectInfo, VersionInfo, the page file list, the panel), and the loader
// then reads the files named here.
//
// Sections may come in any order and more than once; a section of another
// file kind ends the read, and what came before it stays in effect.
#pragma once

#include "xml/PanelSetupId.h"
#include "xml/XmlParser.h"
#include "xml/XmlScale.h"

class ProjectPanelReceiver;

class XmlProjectParser : public XmlParser {
public:
    static const XmlTag c_SupportFileTable[];
    static const XmlTag c_VersionInfoTable[];
    static const XmlTag c_ProjectInfoTable[];
    static const XmlTag c_PanelSetupTable[];
    static const XmlTag c_PageListTable[];
    static const XmlTag c_PageEntryTable[];
    static const XmlTag c_IrPortEntryTable[];
    static const XmlTag c_ResourceListTable[];
    static const XmlTag c_ResourceTable[];
    static const XmlTag c_PaletteListTable[];
    static const XmlTag c_FeatureListTable[];
    static const XmlTag c_SubPageSetsTable[];

    // The scale factors are kept; no element of this file uses them. The
    // panel is not owned; without one its elements are read and dropped.
    XmlProjectParser(GfFixed xScale, GfFixed yScale, ProjectPanelReceiver* panel);
    ~XmlProjectParser() override;

    GfFixed xScale() const { return m_xScale; }
    GfFixed yScale() const { return m_yScale; }

protected:
    void parseRoot(XmlToken* token) override;
    virtual void irPortEntry(XmlToken* token);
    virtual void panelSetup(XmlToken* token);
    virtual void projectInfo(XmlToken* token);
    virtual void versionInfo(XmlToken* token);
    virtual void supportFileList(XmlToken* token);
    virtual void pageEntry(XmlToken* token);
    virtual void resource(XmlToken* token);

private:
    void subPageSetEntry(XmlToken* token);

    GfFixed m_xScale;
    GfFixed m_yScale;
    ProjectPanelReceiver* m_panel;
};
