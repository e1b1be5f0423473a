// Where the feedback sounds page's choices go in the program: the
// application's sound manager plays them, the platform keeps the sound of
// each purpose.
#pragma once

#include "setup/SetupAudio.h"

class App;

class ProgramSoundPlayer : public SetupAudio::Player {
public:
    explicit ProgramSoundPlayer(App& app);

    void stop() override;
    void play(const GfString& path) override;
    void apply(SetupAudio::List list, const GfString& path) override;

private:
    App& m_app;
};
