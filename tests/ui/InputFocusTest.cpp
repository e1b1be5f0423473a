/*
 * Exercises the rules by which input focus passes between page views and by which input reaches
 * the holder. The focus object is a template, so a fake page view takes the place of a real one
 * and writes each call it gets into a list of strings. The tests hand focus over, release it and
 * send input, then compare the lists, which shows both who was called and in what order.
 */
#include "ui/panel/InputFocus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Child { };

// Records a call as text and tells a null child from a given one: "set first" and "release" stand
// for null, "set child" and "release child" for a child.
struct FakePageView {
    bool hasFocusableChild() const { return focusable; }
    void setFocusView(Child* child) { calls.push_back(child ? "set child" : "set first"); }
    void releaseFocusView(Child* child) { calls.push_back(child ? "release child" : "release"); }
    void sendToFocus(uint32_t channel, uint32_t state, uint32_t)
    {
        calls.push_back("channel " + std::to_string(channel) + " " + std::to_string(state));
    }
    void sendToFocusKey(int key, bool press)
    {
        calls.push_back("key " + std::to_string(key) + (press ? " down" : " up"));
    }
    void sendToFocusColor(uint32_t, uint32_t) { calls.push_back("color"); }
    void sendToFocusLevel(uint32_t, uint32_t) { calls.push_back("level"); }

    // Cleared by a test to make this page view refuse the focus.
    bool focusable = true;
    std::vector<std::string> calls;
};

using Strings = std::vector<std::string>;

// The refusal is found out before anything changes: the old holder gets no release call and the
// refusing view no set call.
TEST(InputFocusTest, APageViewThatRefusesLeavesTheOldHolder)
{
    InputFocus<FakePageView> focus;
    FakePageView first, refusing;
    refusing.focusable = false;
    focus.setInputFocus(&first, static_cast<Child*>(nullptr));
    focus.setInputFocus(&refusing, static_cast<Child*>(nullptr));
    EXPECT_EQ(focus.getHolder(), &first);
    EXPECT_EQ(first.calls, (Strings { "set first" }));
    EXPECT_TRUE(refusing.calls.empty());
}

// A change of holder releases the old one with a null child. Setting the present holder again
// passes the call on without a release in between.
TEST(InputFocusTest, ANewHolderTakesOverAndTheSameOneIsToldAgain)
{
    InputFocus<FakePageView> focus;
    FakePageView first, second;
    Child child;
    focus.setInputFocus(&first, static_cast<Child*>(nullptr));
    focus.setInputFocus(&second, &child);
    focus.setInputFocus(&second, static_cast<Child*>(nullptr));
    EXPECT_EQ(first.calls, (Strings { "set first", "release" }));
    EXPECT_EQ(second.calls, (Strings { "set child", "set first" }));
}

// Two releases leave the holder in place: one from a view that does not hold the focus, which
// reaches nobody, and one that names a child, which is passed on. Only the holder's release with a
// null child clears it.
TEST(InputFocusTest, OnlyTheHolderReleases)
{
    InputFocus<FakePageView> focus;
    FakePageView holder, other;
    Child child;
    focus.setInputFocus(&holder, static_cast<Child*>(nullptr));
    focus.releaseInputFocus(&other, static_cast<Child*>(nullptr));
    focus.releaseInputFocus(&holder, &child);
    EXPECT_EQ(focus.getHolder(), &holder);
    focus.releaseInputFocus(&holder, static_cast<Child*>(nullptr));
    EXPECT_EQ(focus.getHolder(), nullptr);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(holder.calls, (Strings { "set first", "release child", "release" }));
}

// The view that got a push is remembered apart from the holder, so its release still arrives after
// the focus has moved on and the new holder sees no release without a push.
TEST(InputFocusTest, AReleaseReachesThePageViewThatGotThePush)
{
    InputFocus<FakePageView> focus;
    FakePageView before, after;
    focus.setInputFocus(&before, static_cast<Child*>(nullptr));
    // State 5 reaches the view as 1: any non-zero state counts as a push.
    focus.sendToFocus(201, 5, 0);
    focus.releaseInputFocus(&before, static_cast<Child*>(nullptr));
    focus.setInputFocus(&after, static_cast<Child*>(nullptr));
    focus.sendToFocus(201, 0, 0);
    EXPECT_EQ(before.calls, (Strings { "set first", "channel 201 1", "release", "channel 201 0" }));
    EXPECT_EQ(after.calls, (Strings { "set first" }));
    focus.sendToFocus(201, 0, 0); // the push target is forgotten
    EXPECT_EQ(before.calls.size(), 4u);
}

TEST(InputFocusTest, KeysColoursAndLevelsGoToTheHolderOnly)
{
    InputFocus<FakePageView> focus;
    int key = 65;
    focus.sendToFocusKey(key, true); // no holder: nothing happens
    FakePageView holder;
    focus.setInputFocus(&holder, static_cast<Child*>(nullptr));
    focus.sendToFocusKey(key, false);
    focus.sendToFocusColor(1, 2);
    focus.sendToFocusLevel(3, 4);
    EXPECT_EQ(holder.calls, (Strings { "set first", "key 65 up", "color", "level" }));
}

} // namespace
