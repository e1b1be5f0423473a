// The platform's handle of the control-link manager: a layer above the platform makes and
// owns it, the platform only hands it out. Its maker's library converts the
// handle back (the vorp library's VORPManager::of).
#pragma once

class VorpManagerHandle {
protected:
    ~VorpManagerHandle() = default;
};
