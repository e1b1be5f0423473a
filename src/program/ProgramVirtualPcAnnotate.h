// The program's remote-display service: the connection manager of the
// virtual-PC buttons, which also makes the project's annotation buttons and
// the annotation layers over virtual-PC buttons (the two button kinds live
// in libraries that do not know each other).
#pragma once

#include "rfbclient/VpcManager.h"

#include <memory>

class AnnotationLayer;

class ProgramVirtualPcAnnotate : public VpcManager {
public:
    using VpcManager::VpcManager;

    void createAnnotation(Button** out, Model* parent) override;
    // The annotation over a virtual-PC button, with the program's colour
    // picker (the maker of AnnotationLayer).
    static std::unique_ptr<AnnotationLayer> makeAnnotationLayer(Button& button);
};
