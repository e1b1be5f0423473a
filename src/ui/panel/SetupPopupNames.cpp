#include "ui/panel/SetupPopupNames.h"

#include "core/App.h"
#include "core/SetupInterface.h"

SetupInterface& setupPopupNames()
{
    class BaseSetup final : public SetupInterface {
    public:
        void showSetupPage() override { }
    };
    static BaseSetup base;
    SetupInterface* setup = App::getInstance()->getSetup();
    return setup != nullptr ? *setup : base;
}
