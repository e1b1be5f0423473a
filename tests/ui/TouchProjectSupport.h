// The touch fixture project of the panel tests (a page "Touch" with two
// buttons), copied into a test's system root for the real project loader.
#pragma once

#include "resources/PageFileList.h"
#include "support/TempSysRoot.h"
#include "ui/views/ButtonView.h"
#include "xml/XmlDataPaths.h"

#include <filesystem>
#include <string>

namespace uitest {

// Copies the project and points the loader at it.
inline void prepareTouchProject(const TempSysRoot& root)
{
    std::filesystem::create_directories(root.path("/opt/qel/user"));
    std::filesystem::copy(std::string(ZEV_TEST_DATA) + "/touch", root.path("/opt/qel/user/touch"));
    XmlDataPaths* paths = XmlDataPaths::getInstance();
    paths->setRootDirectory(GfString(root.path("/opt/qel").c_str()));
    paths->setProjectDirectoryName(GfString("touch/"));
    paths->clearSupportFileNames();
    PageFileList::getInstance()->clear();
}

// After the panel of the project has gone.
inline void releaseTouchProject()
{
    ButtonView::setTimerManager(programTimers());
    XmlDataPaths::getInstance()->clearSupportFileNames();
    PageFileList::getInstance()->clear();
}

} // namespace uitest
