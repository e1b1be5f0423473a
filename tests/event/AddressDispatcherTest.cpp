#include "DispatchFakes.h"

#include "event/AddressDispatcher.h"
#include "event/ShownParentsInterface.h"

#include <gtest/gtest.h>

class CommandData { }; // the command language's block; opaque here

namespace {

using Calls = std::vector<std::string>;

class FakeShown : public ShownParentsInterface {
public:
    void shownParents(const AddressElement*& shownPage, const AddressElement*& shownPopup) override
    {
        shownPage = page;
        shownPopup = popup;
    }
    const AddressElement* page = nullptr;
    const AddressElement* popup = nullptr;
};

class AddressDispatch : public ::testing::Test {
protected:
    AddressDispatch() { addresses.setShownParents(&shown); }

    DispatchCallLog log;
    AddressDispatcher addresses;
    FakeShown shown;
    DispatchTestElement shownPage { "shownPage", log }, hiddenPage { "hiddenPage", log }, popup { "popup", log };
    DispatchTestElement onHidden { "onHidden", log, &hiddenPage }, onShown { "onShown", log, &shownPage },
        onPopup { "onPopup", log, &popup }, setup { "setup", log, &hiddenPage };
    CommandData data;
};

TEST_F(AddressDispatch, GetElementPrefersTheShownPageOnlyWhenAsked)
{
    addresses.registerElement(&onHidden, 1, 5);
    addresses.registerElement(&onShown, 1, 5);
    shown.page = &shownPage;
    EXPECT_EQ(addresses.getElement(1, 5, true), &onShown);
    EXPECT_EQ(addresses.getElement(1, 5, false), &onHidden);
    addresses.executeCommand(1, 5, data);
    EXPECT_EQ(log.take(), (Calls { "onHidden.executeCommand", "onShown.executeCommand" }));
}

TEST_F(AddressDispatch, GetElementTakesTheFocusablePopupTooAndElseTheLast)
{
    addresses.registerElement(&onHidden, 1, 5);
    addresses.registerElement(&onPopup, 1, 5);
    addresses.registerElement(&setup, 1, 5);
    shown.page = &shownPage;
    shown.popup = &popup;
    EXPECT_EQ(addresses.getElement(1, 5, true), &onPopup);
    shown.popup = nullptr;
    EXPECT_EQ(addresses.getElement(1, 5, true), &setup) << "none shown: the last one";
    addresses.setShownParents(nullptr);
    EXPECT_EQ(addresses.getElement(1, 5, true), &setup);
}

TEST_F(AddressDispatch, AnAddressWithoutModelsDoesNothing)
{
    addresses.executeCommand(1, 5, data);
    addresses.executeStateCommand(1, 5, 2, data);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(addresses.getElement(1, 5, false), nullptr);
    EXPECT_EQ(addresses.getElement(1, 5, true), nullptr);
}

TEST_F(AddressDispatch, StateCommandsReachEveryModelWithTheirState)
{
    addresses.registerElement(&onHidden, 2, 7);
    addresses.registerElement(&onShown, 2, 7);
    addresses.executeStateCommand(2, 7, AddressDispatcher::c_allStates, data);
    EXPECT_EQ(log.take(), (Calls { "onHidden.executeStateCommand(32767)", "onShown.executeStateCommand(32767)" }));
}

TEST_F(AddressDispatch, TheProxyPortReachesTheSetupPortsModels)
{
    addresses.registerElement(&setup, 0, 5);
    addresses.registerElement(&onShown, 1, 5);
    addresses.registerElement(&onHidden, 9, 5);
    addresses.setProxyPort(9);
    addresses.executeCommand(9, 5, data);
    addresses.executeCommand(1, 5, data);
    EXPECT_EQ(log.take(), (Calls { "setup.executeCommand", "onShown.executeCommand" }));
    EXPECT_EQ(addresses.getElement(9, 5, false), &setup);
}

TEST_F(AddressDispatch, AModelMayLookUpAndUnregisterWhileExecuting)
{
    addresses.registerElement(&onHidden, 1, 5);
    addresses.registerElement(&onShown, 1, 5);
    onHidden.hook = dispatchOnce([&] {
        EXPECT_EQ(addresses.getElement(1, 5, false), &onHidden);
        addresses.unregisterElement(&onShown, 1, 5);
    });
    addresses.executeCommand(1, 5, data);
    EXPECT_EQ(log.take(), (Calls { "onHidden.executeCommand" }));
    EXPECT_EQ(addresses.getElement(1, 5, true), &onHidden);
}

} // namespace
