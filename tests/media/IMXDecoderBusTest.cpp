/*
 * Hands hand-made GStreamer messages straight to IMXDecoder::defaultBusHandler and checks which
 * media event codes reach the application's queue. The fixture builds a pipeline around one
 * identity element, so that a message can name either the pipeline or an element inside it as its
 * source. No main loop runs and the pipeline is not started: deliver() makes the call itself and
 * then takes the codes. That queue outlives a test, so it is emptied before and after each one.
 */
#include "MediaTestSupport.h"
#include "core/App.h"
#include "media/IMXTestDecoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Codes = std::vector<uint32_t>;

class DecoderBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::takeMediaCodes();
        m_pipeline = gst_pipeline_new("bus-test");
        m_element = gst_element_factory_make("identity", "inner");
        // The bin takes over the element's floating reference. TearDown therefore releases the
        // pipeline alone, and m_element is a borrowed pointer that dies with it.
        gst_bin_add(GST_BIN(m_pipeline), m_element);
    }
    void TearDown() override
    {
        gst_object_unref(m_pipeline);
        mediatest::takeMediaCodes();
    }

    // Hands one message to the handler as the bus would, and returns the
    // events it posted.
    Codes deliver(GstMessage* message)
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function. After a
        // wrong reply the codes are still returned and compared.
        EXPECT_EQ(IMXDecoder::defaultBusHandler(nullptr, message, m_decoder.get()), GST_BUS_DROP);
        return mediatest::takeMediaCodes();
    }
    GstMessage* stateChange(GstElement* source, GstState from, GstState to)
    {
        return gst_message_new_state_changed(GST_OBJECT(source), from, to, GST_STATE_VOID_PENDING);
    }
    GstMessage* qos() { return gst_message_new_qos(GST_OBJECT(m_element), TRUE, 0, 0, 0, 0); }

    // Built before SetUp runs, so the first takeMediaCodes() there also removes whatever the
    // construction may have posted.
    std::unique_ptr<IMXTestDecoder> m_decoder = std::make_unique<IMXTestDecoder>("remote://1");
    GstElement* m_pipeline = nullptr;
    GstElement* m_element = nullptr;
};

struct StateRow {
    const char* name;
    GstState from;
    GstState to;
    Codes codes;
};

class DecoderBusStates : public DecoderBus, public ::testing::WithParamInterface<StateRow> { };

TEST_P(DecoderBusStates, PipelineTransitionPostsItsEvent)
{
    EXPECT_EQ(deliver(stateChange(m_pipeline, GetParam().from, GetParam().to)), GetParam().codes);
}

// A real pipeline's elements report their own state changes as well. If those counted, one start
// would post an event per element; so PAUSED to PLAYING gives StreamStart from m_pipeline and an
// empty list from m_element.
TEST_P(DecoderBusStates, ElementInsideThePipelinePostsNothing)
{
    EXPECT_EQ(deliver(stateChange(m_element, GetParam().from, GetParam().to)), Codes {});
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderBusStates,
    ::testing::Values(
        StateRow { "PausedToPlayingStarts", GST_STATE_PAUSED, GST_STATE_PLAYING, { MediaEvent::StreamStart } },
        StateRow { "PlayingToPausedStops", GST_STATE_PLAYING, GST_STATE_PAUSED, { MediaEvent::StreamStop } },
        StateRow { "ReadyToPausedSaysNothing", GST_STATE_READY, GST_STATE_PAUSED, {} },
        StateRow { "NullToReadySaysNothing", GST_STATE_NULL, GST_STATE_READY, {} }),
    [](const ::testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

TEST_F(DecoderBus, EndOfStreamStopsLikeLeavingPlaying)
{
    EXPECT_EQ(deliver(gst_message_new_eos(GST_OBJECT(m_pipeline))), Codes { MediaEvent::StreamStop });
}

TEST_F(DecoderBus, ErrorsPostStreamErrorAndTheFlowErrorOnlyRestarts)
{
    for (const char* debug : { "some failure", "streaming stopped, reason error (-5)" }) {
        GError* problem = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, "Internal data stream error.");
        // No reboot, whatever the text: the stream error alone, as for any
        // other error (the platform would have been asked first otherwise).
        EXPECT_EQ(
            deliver(gst_message_new_error(GST_OBJECT(m_element), problem, debug)), Codes { MediaEvent::StreamError })
            << debug;
        // The message holds its own copy of the error, so this one remains the test's to free.
        g_error_free(problem);
    }
}

TEST_F(DecoderBus, WarningsBufferingAndOthersPostNothing)
{
    GError* problem = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_CLOCK, "late");
    EXPECT_EQ(deliver(gst_message_new_warning(GST_OBJECT(m_element), problem, "debug")), Codes {});
    g_error_free(problem);
    EXPECT_EQ(deliver(gst_message_new_buffering(GST_OBJECT(m_element), 50)), Codes {});
    EXPECT_EQ(deliver(gst_message_new_duration_changed(GST_OBJECT(m_element))), Codes {});
    EXPECT_EQ(deliver(gst_message_new_latency(GST_OBJECT(m_element))), Codes {});
    EXPECT_EQ(deliver(gst_message_new_application(GST_OBJECT(m_element), gst_structure_new_empty("x"))), Codes {});
}

TEST_F(DecoderBus, The49thQosMessageRestartsAndResetsTheCount)
{
    // Messages 1 to 48 post nothing and leave the count at 48. The 49th posts StreamRestart and
    // puts the count back to 0, so a new run begins from there.
    for (int i = 1; i <= 48; ++i)
        ASSERT_EQ(deliver(qos()), Codes {}) << "message " << i;
    EXPECT_EQ(m_decoder->getQosCount(), 48u);
    EXPECT_EQ(deliver(qos()), Codes { MediaEvent::StreamRestart });
    EXPECT_EQ(m_decoder->getQosCount(), 0u);
}

TEST_F(DecoderBus, StartEventCarriesTheWholeUrl)
{
    m_decoder = std::make_unique<IMXTestDecoder>("remote://7?user=a");
    mediatest::takeMediaCodes();
    App* app = App::getInstance();
    IMXDecoder::defaultBusHandler(
        nullptr, stateChange(m_pipeline, GST_STATE_PAUSED, GST_STATE_PLAYING), m_decoder.get());
    // Taken from the queue directly, because takeMediaCodes() would give the code without the URL.
    // The queue was emptied just before, so the next event is the one under test, and the taker
    // must delete it.
    Event* event = app->getNextEvent();
    auto* media = dynamic_cast<MediaEvent*>(event);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->getCode(), MediaEvent::StreamStart);
    EXPECT_EQ(media->getServer(), GfString("remote://7?user=a"));
    EXPECT_EQ(media->getType(), Event::Extended);
    EXPECT_EQ(media->getExtendedType(), ExtendedEvent::MediaEvent);
    delete event;
}

} // namespace
