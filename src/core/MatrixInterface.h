// The platform's input manager, registered by the platform's initialisation.
// The application's registry holds it (App::getMatrixInterface / App::setMatrixInterface); the
// subsystem that provides it adds the operations its users call.
#pragma once

class MatrixInterface {
public:
    virtual ~MatrixInterface() = default;
};
