// The panel's dynamic-image resources through the service it is given: made
// from the project's records, added by "^RAF", changed by the resource
// commands; states bound to a resource follow it on and off the screen; a
// page flip drops the queued loads.
#include "UiTestSupport.h"

#include "base/TimerManager.h"
#include "event/CommandData.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/Panel.h"
#include "ui/panel/URLInterface.h"

#include <cstring>

namespace {

// Time stands still, so no timer comes due by itself and the recorded calls come from the test's
// own actions.
uint64_t stillClock()
{
    return 1000;
}

// Writes each changing call as one line of text into a single list, so a test can compare
// arguments and order across methods. The getters write nothing and can be called without
// disturbing it.
class RecordingURL : public URLInterface {
public:
    GfString getName() const override { return name; }
    bool parseXmlToken(int token, const char* text) override
    {
        // Token 1 carries the name and is kept, because getName() has to answer it; it is written
        // to the list like any other token.
        if (token == 1)
            name = text;
        calls.push_back("token " + std::to_string(token) + " " + text);
        return true;
    }
    void subscribe(State* state) override { calls.push_back(std::string("subscribe ") + (state ? "state" : "null")); }
    void unsubscribe(State*) override { calls.push_back("unsubscribe"); }
    void release(State*) override { calls.push_back("release"); }
    GfString getImageName(const State*) const override { return "img-" + name; }
    void update(bool force) override { calls.push_back(force ? "update forced" : "update"); }
    void suspendUpdate(bool suspend) override { calls.push_back(suspend ? "suspend" : "resume"); }
    void offUpdate() override { calls.push_back("off"); }
    bool isMotion() const override { return false; }
    bool isDynamo() const override { return false; }
    void setProtocol(const GfString& text) override { calls.push_back("protocol " + std::string(text)); }
    void setField(Field field, const GfString& value) override
    {
        calls.push_back("field " + std::to_string(static_cast<int>(field)) + " " + std::string(value));
    }
    void setRefreshPeriod(unsigned seconds) override { calls.push_back("refresh " + std::to_string(seconds)); }
    void setCompleteMode(const char* mode) override { calls.push_back(std::string("complete ") + mode); }
    void setPreserve(bool on) override { calls.push_back(on ? "preserve 1" : "preserve 0"); }
    void setMotion(bool on) override { calls.push_back(on ? "motion 1" : "motion 0"); }
    void setDynamo(bool on) override { calls.push_back(on ? "dynamo 1" : "dynamo 0"); }

    GfString name;
    std::vector<std::string> calls;
};

// Hands out recording resources and holds on to a shared pointer to each, so a test can look at
// the calls and count how many were really made.
class RecordingService : public DynamicImageInterface {
public:
    std::shared_ptr<URLInterface> createResource(const GfString& name) override
    {
        auto url = std::make_shared<RecordingURL>();
        url->name = name;
        made.push_back(url);
        return url;
    }
    void clearResourceQueue() override { ++clears; }

    std::vector<std::shared_ptr<RecordingURL>> made;
    int clears = 0;
};

class PanelResources : public SysRootTest {
protected:
    // The fixture's constructor has already built the panel by now, so the panel has to look the
    // service up when it needs it.
    void SetUp() override { DynamicImageInterface::set(&service); }
    void TearDown() override { DynamicImageInterface::set(nullptr); }

    void deliver(uint32_t id, const char* name, const char* text)
    {
        CommandData data;
        data.clear();
        data.id = id;
        CmdResourceRecord& r = data.record<CmdResourceRecord>();
        std::strncpy(r.name, name, sizeof r.name - 1);
        std::strncpy(r.text, text, sizeof r.text - 1);
        panel.executeCommand(data);
    }
    // Resource commands carry a text or a number, hence two overloads. Callers cast to uint16_t
    // because a bare 0 also converts to a null pointer, which makes the call ambiguous.
    void deliver(uint32_t id, const char* name, uint16_t value)
    {
        CommandData data;
        data.clear();
        data.id = id;
        CmdResourceRecord& r = data.record<CmdResourceRecord>();
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.value = value;
        panel.executeCommand(data);
    }

    RecordingService service;
    TimerManager timers { stillClock };
    Panel panel { timers };
};

TEST_F(PanelResources, ProjectRecordsBecomeResources)
{
    ProjectResourceRecord record;
    record.elements.push_back(XmlElementRecord::from(1, "camera", nullptr));
    record.elements.push_back(XmlElementRecord::from(6, "cam1:8081", nullptr));
    panel.loadTargets().addResource(record);
    // The same record again makes no second resource, and its tokens are not applied to the first
    // one either, as the list of calls below shows.
    panel.loadTargets().addResource(record);
    ASSERT_EQ(service.made.size(), 1u);
    EXPECT_EQ(panel.getResource("camera"), service.made[0]);
    EXPECT_EQ(panel.getResource(""), nullptr);
    EXPECT_EQ(service.made[0]->calls, (std::vector<std::string> { "token 1 camera", "token 6 cam1:8081" }));
    EXPECT_TRUE(panel.resources().add(GfString("second")));
    // A name that is taken is refused, whether it came from add() or from a project record, and
    // the service is not asked to make another.
    EXPECT_FALSE(panel.resources().add(GfString("second")));
    EXPECT_FALSE(panel.resources().add(GfString("camera")));
    EXPECT_EQ(service.made.size(), 2u);
}

TEST_F(PanelResources, CommandsReachTheNamedResource)
{
    ASSERT_TRUE(panel.resources().add(GfString("cam")));
    RecordingURL& url = *service.made[0];
    // Drops whatever adding the resource wrote, so the list starts with the first command.
    url.calls.clear();
    deliver(163, "cam", "once");
    deliver(164, "cam", "");
    // The protocol travels as a number: 0 becomes HTTP and 1 becomes FTP.
    deliver(165, "cam", uint16_t(0));
    deliver(165, "cam", uint16_t(1));
    // The five commands 166 to 170 fill fields 0 to 4 in that order. The "$ST" in the file name
    // arrives as written; it is not expanded on the way.
    deliver(166, "cam", "user");
    deliver(167, "cam", "");
    deliver(168, "cam", "host2");
    deliver(169, "cam", "dir");
    deliver(170, "cam", "cam$ST.jpg");
    deliver(171, "cam", uint16_t(10));
    deliver(172, "cam", uint16_t(3));
    deliver(173, "cam", uint16_t(1));
    deliver(174, "cam", uint16_t(0));
    // Any value but 0 is not required to be 1: the 2 sent here switches dynamo on.
    deliver(175, "cam", uint16_t(2));
    deliver(176, "cam", "");
    deliver(176, "cam", "on");
    // No resource has this name, so the command is dropped and must leave no trace in the list of
    // "cam".
    deliver(168, "other", "host3");
    EXPECT_EQ(url.calls,
        (std::vector<std::string> { "complete once", "update", "update forced", "protocol HTTP", "protocol FTP",
            "field 0 user", "field 1 ", "field 2 host2", "field 3 dir", "field 4 cam$ST.jpg", "refresh 10", "update",
            "preserve 1", "motion 0", "dynamo 1", "complete on" }));
}

TEST_F(PanelResources, SleepSuspendsAndWakeResumes)
{
    ASSERT_TRUE(panel.resources().add(GfString("cam")));
    service.made[0]->calls.clear();
    // Both directions go through one method: true reaches the resource as suspend and false as
    // resume.
    panel.resources().suspendAll(true);
    panel.resources().suspendAll(false);
    EXPECT_EQ(service.made[0]->calls, (std::vector<std::string> { "suspend", "resume" }));
}

class StateResources : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Set after the base class has done its own set-up, so that states look resources up in
        // this panel.
        ModelPanelInterface::set(&resources);
    }
    class ResourcePanel : public uitest::ScreenPanel {
    public:
        std::shared_ptr<URLInterface> getResource(const GfString& name) override
        {
            // One known name; for any other a state gets null and treats its bitmap as not bound
            // to a resource.
            return name == "cam" ? url : nullptr;
        }
        std::shared_ptr<RecordingURL> url = std::make_shared<RecordingURL>();
    };
    ResourcePanel resources;
};

TEST_F(StateResources, ABoundStateFollowsTheScreenAndReleasesAtItsEnd)
{
    resources.url->name = "cam";
    auto button = makeButton(nullptr, 0, 0, 100, 80, 1);
    uitest::attachView(*button);
    State& state = *button->getState(0);
    // The state asks the panel for the bitmap's name, finds the resource and holds it for that
    // layer. No subscription yet, since the state is not on the screen.
    state.setBitmap("cam", false);
    EXPECT_EQ(state.getLayerResource(State::BitmapLayer), resources.url);
    EXPECT_NE(state.getLayerKey(State::BitmapLayer), 0);
    // Subscriptions follow visibility: shown subscribes and hidden unsubscribes, while the binding
    // stays.
    state.setOnScreen(true, true);
    state.setOnScreen(false, true);
    // Another image unbinds it.
    state.setOnScreen(true, true);
    // The state is on the screen, so replacing the bitmap has to end the running subscription as
    // well as the binding.
    state.setBitmap("", false);
    EXPECT_EQ(state.getLayerResource(State::BitmapLayer), nullptr);
    // Binding while on the screen subscribes at once, without waiting for the next setOnScreen().
    state.setBitmap("cam", false);
    // Destroying the button ends its state, which calls release and not unsubscribe. The panel's
    // shared pointer keeps the resource alive, so its list can still be read below.
    button.reset();
    EXPECT_EQ(resources.url->calls,
        (std::vector<std::string> {
            "subscribe state", "unsubscribe", "subscribe state", "unsubscribe", "subscribe state", "release" }));
}

} // namespace
