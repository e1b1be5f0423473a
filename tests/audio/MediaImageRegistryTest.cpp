// The call audio's media image: loads by name and counts its users, refuses
// another name and an unload that would leave a user or an open echo
// canceller without it; the speech layer's encoders open their one echo
// canceller only once an image is loaded. The speech session takes the
// process's image when it is first asked for and gives it back when it
// goes; without it, a call does not start and the call audio goes on.
#include "audio/MediaImageRegistry.h"
#include "SpeechCard.h"
#include "audio/IMXMediaMgr.h"
#include "audio/IMXSipUserAgent.h"
#include "audio/SpeechMedia.h"
#include "base/Logger.h"
#include "support/LogSink.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* c_otherImage = "./otherImage.out";

// One registry with two encoders of the speech layer, its users.
struct Users {
    ~Users()
    {
        second.encoderClose();
        first.encoderClose();
    }
    mmh* load(const char* name)
    {
        mmh* loaded = images.Mm_Init(name, error);
        if (loaded != nullptr)
            handle = loaded;
        return loaded;
    }
    int openFirst() { return first.encoderOpen(SpeechMedia::c_codecEncUlaw, "default"); }

    MediaImageRegistry images;
    SpeechMedia first { images };
    SpeechMedia second { images };
    mmh* handle = nullptr;
    int error = 0;
};

struct ImageRow {
    const char* name;
    // Runs the steps; answers the result of the last.
    std::function<int(Users&)> steps;
    int result;
    // The lines the steps log, each once; none has an error otherwise.
    std::vector<const char*> lines;
    // The handle afterwards (when one was loaded): its users and image.
    int references;
    const char* image;
};

void PrintTo(const ImageRow& row, std::ostream* out)
{
    *out << row.name;
}

class MediaImage : public SysRootTest, public ::testing::WithParamInterface<ImageRow> {
protected:
    void SetUp() override
    {
        installSpeechCard(sysroot, 9000, 1);
        ::setenv("ZEV_AEC", "off", 1);
    }
    void TearDown() override
    {
        ::unsetenv("ZEV_AEC");
        ::unsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
    }
};

TEST_P(MediaImage, LoadsCountsAndRefuses)
{
    const ImageRow& row = GetParam();
    LogSink lines;
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    lines.attach(debug);
    int result = 0;
    {
        Users users;
        result = row.steps(users);
        if (users.handle != nullptr) {
            EXPECT_EQ(users.handle->refCount, row.references);
            EXPECT_STREQ(users.handle->imageName, row.image);
            EXPECT_EQ(users.handle->loaded, row.references > 0);
        } else {
            EXPECT_EQ(row.references, 0);
        }
    }
    lines.detach(debug);
    EXPECT_EQ(result, row.result);
    for (const char* line : row.lines)
        EXPECT_EQ(lines.count(line), 1) << line;
    if (row.lines.empty()) {
        EXPECT_EQ(lines.count("Error"), 0);
    }
}

const ImageRow c_rows[] = {
    ImageRow { "TheSameNameInOtherLettersIsOneMoreUser",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            return u.load("./MEDIAMGRDSP.OUT") == u.handle ? u.error : 1;
        },
        0, {}, 2, MediaImageRegistry::c_imageName },
    ImageRow { "AnotherNameIsRefused",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            return u.load(c_otherImage) == nullptr ? u.error : 1;
        },
        -2,
        { "Error: Trying to load different image", "when DSP is already loaded, First unload the DSP Image",
            " using Mm_Deinit function and then load the image" },
        1, MediaImageRegistry::c_imageName },
    ImageRow { "UnloadingWithAnotherUserIsRefused",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            u.load(MediaImageRegistry::c_imageName);
            return u.images.Mm_Deinit(u.handle);
        },
        -6, { "Error: Some application still using Media Manager", "Please close that application" }, 1,
        MediaImageRegistry::c_imageName },
    ImageRow { "TheLastUserUnloadsAndAnotherNameLoads",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            if (u.images.Mm_Deinit(u.handle) != 0)
                return 1;
            u.load(c_otherImage);
            return u.error;
        },
        0, {}, 1, c_otherImage },
    ImageRow { "UnloadingWhileTheCancellerIsOpenIsRefused",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            return u.openFirst() == 0 ? u.images.Mm_Deinit(u.handle) : 1;
        },
        -27, { "Error: AEC codec still open please close this", "before doing Mm_Deinit" }, 1,
        MediaImageRegistry::c_imageName },
    ImageRow { "AClosedCancellerLetsTheImageGo",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            if (u.openFirst() != 0)
                return 1;
            u.first.encoderClose();
            return u.images.Mm_Deinit(u.handle);
        },
        0, {}, 0, "" },
    ImageRow { "ASecondCancellerIsRefused",
        [](Users& u) {
            u.load(MediaImageRegistry::c_imageName);
            if (u.openFirst() != 0)
                return 1;
            return u.second.encoderOpen(SpeechMedia::c_codecEncUlaw, "default");
        },
        -9, { "Error: AEC Already opened", "Only one instance of AEC Codec is supported" }, 1,
        MediaImageRegistry::c_imageName },
    ImageRow { "NoCancellerBeforeTheImage", [](Users& u) { return u.openFirst(); }, -10,
        { "Error: Media Manager not loaded dsp image" }, 0, "" },
    ImageRow { "TheProcessTakesOneReferenceHoweverOftenItOpens",
        [](Users& u) {
            if (u.images.MM_Open(MediaImageRegistry::c_imageName) != 0
                || u.images.MM_Open(MediaImageRegistry::c_imageName) != 0 || u.images.MM_Close() != 0)
                return 1;
            u.load(c_otherImage);
            return u.error;
        },
        0, {}, 1, c_otherImage },
};

INSTANTIATE_TEST_SUITE_P(
    Rows, MediaImage, ::testing::ValuesIn(c_rows), [](const auto& info) { return std::string(info.param.name); });

// The session holds the process's image from its first use; gone, it has
// given it back. While another image is loaded there is no session, a call
// says so and does not start, and a later use takes the image again.
class MediaImageSession : public SysRootTest { };

TEST_F(MediaImageSession, HoldsTheProcesssImageAndACallWithoutItDoesNotStart)
{
    LogSink lines;
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    KvLogger* sip = Logger::Instance()->categoryLogger(LogCat::Sip);
    lines.attach(debug);
    lines.attach(sip);
    MediaImageRegistry& images = MediaImageRegistry::process();
    IMXMediaMgr* session = IMXMediaMgr::getInstance();
    ASSERT_NE(session, nullptr);
    int error = 0;
    EXPECT_EQ(images.Mm_Init(c_otherImage, error), nullptr);
    EXPECT_EQ(error, -2) << "the session holds the image";
    delete session;
    mmh* other = images.Mm_Init(c_otherImage, error);
    ASSERT_EQ(error, 0) << "the session gave its image back";
    EXPECT_EQ(IMXMediaMgr::getInstance(), nullptr);
    {
        ServiceSlot<SetupInterface> setup;
        ServiceSlot<ISipUserAgent> sipAgent;
        ServiceSlot<SoundManagerInterface> sound;
        IMXSipUserAgent calls { CallAudioServices { setup.ref(), sipAgent.ref(), sound.ref() } };
        EXPECT_EQ(calls.mediaManager(), nullptr);
        EXPECT_EQ(calls.startCall("127.0.0.2", 40000, 40002, 2), -1);
        calls.endCall();
    }
    EXPECT_EQ(images.Mm_Deinit(other), 0);
    EXPECT_NE(IMXMediaMgr::getInstance(), nullptr) << "a later use takes the image";
    lines.detach(sip);
    lines.detach(debug);
    EXPECT_EQ(lines.count("IMXMediaMgr DTR"), 1);
    EXPECT_EQ(lines.count("IMXSipUserAgent::audioControl SpeechInit() FAILED!!!!"), 1);
    EXPECT_EQ(lines.count("IMXMediaMgr: err dsp image already loaded"), 2);
}

} // namespace
