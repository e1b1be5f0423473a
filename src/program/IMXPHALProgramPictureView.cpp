#include "base/TimerInterface.h"
#include "core/App.h"
#include "media/PictureView.h"
#include "program/IMXPHALProgramServices.h"
#include "program/ProgramPictureViewHost.h"

void IMXPHALProgramServices::createPictureView()
{
    App& app = this->app();
    if (app.getPictureView())
        return;
    // App owns the viewer and may delete it after these services are gone;
    // its host keeps the display page's buttons, which the attached panel
    // (the program's, never destroyed) points to: it is never destroyed
    // either.
    static ProgramPictureViewHost* host = new ProgramPictureViewHost(panel());
    auto* viewer = new PictureView(*host, programTimers());
    app.setPictureView(viewer);
    for (const char* path : { "/mnt/user_sda1", "/mnt/user_sdb1", "/mnt/user_sdc1" })
        viewer->addSearchPath(path, true);
}
