/*
 * Returns the registered setup service or, without one, a single shared fallback object, so
 * callers need no null check.
 */
#include "ui/panel/SetupPopupNames.h"

#include "core/SetupInterface.h"

SetupInterface& setupPopupNames(const ServiceRef<SetupInterface>& setup)
{
    class BaseSetup final : public SetupInterface {
    public:
        void showSetupPage() override { }
    };
    static BaseSetup base;
    SetupInterface* registered = setup.get();
    return registered != nullptr ? *registered : base;
}
