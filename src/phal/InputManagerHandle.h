// The platform's handle of the input manager: a layer above the platform makes and
// owns it, the platform only hands it out. Its maker's library converts the
// handle back (the input library's InputManager::of).
#pragma once

class InputManagerHandle {
protected:
    ~InputManagerHandle() = default;
};
