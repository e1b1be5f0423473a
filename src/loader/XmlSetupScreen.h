// The screen as the setup-page load sees it: the settings' physical size
// and the platform's reference size, both turned to the current rotation (a
// portrait screen has its width and height swapped), and what the platform
// allows. A panel without a platform has the platform base's answers.
#pragma once

class LocalInfo;

struct XmlSetupScreen {
    int width = 0;
    int height = 0;
    int referenceWidth = 640;
    int referenceHeight = 480;
    bool scaling = true;
    bool sideways = false; // rotated by 90 or 270 degrees

    static XmlSetupScreen of(const LocalInfo& settings);
};
