// The program's remote-display service: the connection manager of the
// virtual-PC buttons, which also makes the project's annotation buttons (the
// two button kinds live in libraries that do not know each other).
#pragma once

#include "rfbclient/VpcManager.h"

class ProgramVirtualPcAnnotate : public VpcManager {
public:
    void createAnnotation(Button** out, Model* parent) override;
};
