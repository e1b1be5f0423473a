// The video expansion box and the picture viewer on the running program:
// zev finds the box stand-in of tests/peers/box once the master names its
// host, sends it the date and the stream requests, answers "?SLT" status
// queries with event 770 and notices the box going away; a USB drive's
// pictures fill the screen as the picture frame.
#include "ZevPanelTest.h"
#include "support/HttpPeers.h"
#include "support/VideoBoxPeer.h"

#include <algorithm>
#include <fstream>

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ZevVideoBox : public ZevPanelTest {
protected:
    bool waitOutput(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(text) == std::string::npos) {
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(50)) != -1)
                return false;
        }
        return true;
    }

    // The box's stand-in, and zev online with the box enabled.
    void startWithTheBox(ZevLinkDeadline& deadline, std::unique_ptr<VideoBoxPeer>& box)
    {
        ASSERT_EQ(::mkdir(sysroot.path("/tmp/box").c_str(), 0700), 0);
        box = std::make_unique<VideoBoxPeer>(VIDEO_BOX, sysroot.path("/tmp/box"));
        ASSERT_TRUE(box->ready());
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "breakoutBoxEnable", "1");
        sysroot.write(c_settingsFile, settings);
        startOnline(deadline);
    }

    // Sorted by name: "a.JPG" first, twice the screen's size, its halves
    // blue and yellow; then "b.jpeg", green, upright and narrower; the
    // hidden folder's picture never. A picture shrinks to the screen
    // keeping its shape and stands centred on black. The drive's arrival
    // starts the user's slide show (the preview setting is on), with an
    // interval of a minute.
    void startThePictureFrame(ZevLinkDeadline& deadline)
    {
        std::filesystem::create_directories(sysroot.path("/mnt/user_sda1/.thumbs"));
        ASSERT_TRUE(httptest::makeJpeg(sysroot.path("/mnt/user_sda1/a.JPG"), 1600, 960,
            [](int x, int) { return x < 800 ? 0x2040E0u : 0xF0D020u; }));
        ASSERT_TRUE(
            httptest::makeJpeg(sysroot.path("/mnt/user_sda1/b.jpeg"), 240, 480, [](int, int) { return 0x20C040u; }));
        ASSERT_TRUE(httptest::makeJpeg(
            sysroot.path("/mnt/user_sda1/.thumbs/0.jpg"), 40, 24, [](int, int) { return 0xFF0000u; }));
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "picViewSpeed", "4");
        sysroot.write(c_settingsFile, settings);
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitOutput("PictureView::createPictureViewPage", testDeadlineMs(30000))) << output();
        std::ofstream(sysroot.path("/var/run/sda1"), std::ios::app) << "mounted\n";
        ASSERT_TRUE(waitOutput("PictureView::changeFileIndex to file /mnt/user_sda1/a.JPG", testDeadlineMs(30000)))
            << output();
        EXPECT_NE(output().find("PictureView::startPictureView mode=1"), std::string::npos);
    }

    static bool allNear(const std::vector<GfRgb>& pixels, unsigned colour)
    {
        return !pixels.empty()
            && std::all_of(pixels.begin(), pixels.end(), [colour](GfRgb c) { return nearRgb(c, colour, 24); });
    }
    // Above the control popup, which stands at the bottom edge.
    bool showsTheFirstPicture(const std::string& file)
    {
        return allNear(shootArea(file, c_left), 0x2040E0u) && allNear(shootArea(file, c_right), 0xF0D020u);
    }

    // Until the screen shows what is asked (a deadline for a loaded machine).
    template <class Shows> bool waitScreen(Shows shows)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        while (!shows()) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }

    static constexpr Area c_left { 40, 40, 200, 320 };
    static constexpr Area c_middle { 300, 40, 200, 320 };
    static constexpr Area c_right { 560, 40, 200, 320 };
};

TEST_F(ZevVideoBox, TheMasterNamesTheBoxWhichIsFoundQueriedAndLost)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    std::unique_ptr<VideoBoxPeer> peer;
    ASSERT_NO_FATAL_FAILURE(startWithTheBox(deadline, peer));
    VideoBoxPeer& box = *peer;

    // The date's answer waits while the master asks for the version: the
    // values the found poll read stay until the date's reply replaces them.
    box.set("hold", "util?date=");
    command("^SLT-1,server=" + box.host());
    // The presence check polls, finds the box, sets its date and polls again.
    ASSERT_TRUE(box.waitRequests(
        [](const std::vector<std::string>& r) {
            return std::count_if(r.begin(), r.end(), [](const std::string& t) { return t.rfind("util?date=", 0) == 0; })
                >= 1;
        },
        testDeadlineMs(60000)))
        << output();
    ASSERT_TRUE(waitOutput("I FOUND BOB!!!!!!!!!!!!", testDeadlineMs(30000))) << output();
    EXPECT_EQ(box.requests().front(), "status");

    command("?SLT-1,querystatus=version,3");
    auto answer = waitEvent(770, testDeadlineMs(20000));
    ASSERT_TRUE(answer.ok) << output();
    EXPECT_EQ(answer.number("port"), 1);
    EXPECT_EQ(answer.number("value1"), 3);
    EXPECT_EQ(textOf(answer["text"]), "2.1");
    box.clear("hold");
    // The card asks the media manager for the stream it serves on: none.
    command("?SLT-1,?stream");
    EXPECT_TRUE(waitOutput("CardDigitalVideo::queryStream: current stream is \n", testDeadlineMs(20000))) << output();
    EXPECT_NE(output().find(" !!!!!!!!!!!!!!!!!! virtual GfString* IMXGstMediaManager::server() !!!!!!!!!!!!!!!!!!"),
        std::string::npos)
        << output();

    command("^SLT-1,audiovideoenable=both,start=");
    ASSERT_TRUE(box.waitRequests([](const auto& r) { return has(r, "stream?start=both"); }, testDeadlineMs(20000)))
        << output();
    command("^SLT-1,input=svideo");
    ASSERT_TRUE(
        box.waitRequests([](const auto& r) { return has(r, "setvideomode?mode=SVIDEO"); }, testDeadlineMs(20000)))
        << output();

    box.set("down", "1");
    ASSERT_TRUE(waitOutput("I LOST BOB!", testDeadlineMs(60000))) << output();
    const std::string log = output();
    EXPECT_EQ(log.find("I FOUND BOB"), log.rfind("I FOUND BOB")) << "found twice";
}

// The master loads the box's package while the box is enabled and found: the
// panel copies it on to the box (recorded under the system root), tells the
// box to reboot, removes its own copy and ends the transfer.
TEST_F(ZevVideoBox, TheBoxsPackageIsCopiedOnAndTheBoxRebooted)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    std::unique_ptr<VideoBoxPeer> peer;
    ASSERT_NO_FATAL_FAILURE(startWithTheBox(deadline, peer));
    VideoBoxPeer& box = *peer;
    command("^SLT-1,server=" + box.host());
    ASSERT_TRUE(waitOutput("I FOUND BOB!!!!!!!!!!!!", testDeadlineMs(60000))) << output();

    // The board's id for the box's package; a board without one expects the
    // default id.
    const std::string descFile = "/proc/qel_board_id/0/9/desc";
    const std::string desc = sysroot.exists(descFile) ? sysroot.read(descFile) : "ffff";
    const std::string image = sysroot.path("/tmp/avb.img");
    std::ofstream(image, std::ios::binary) << std::string(5000, 'b');
    const std::string container = sysroot.path("/tmp/avb.uff");
    ask("ft-uff file=" + container + " image=" + image
        + " ids=" + std::to_string(std::strtoul(desc.c_str(), nullptr, 16)) + " order=normal");
    ask("ft-firmware object=9 file=" + container + " async=1");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(90000));
    VorpCodecPeer::Answer answer;
    do
        answer = master->ask("ft-done timeout=2000");
    while (!answer.ok && answer.error.find("running") != std::string::npos && Clock::now() < end);
    ASSERT_TRUE(answer.ok) << answer.error << "\n" << output();
    EXPECT_EQ(answer["result"], "eotr") << output();
    EXPECT_TRUE(box.waitRequests([](const auto& r) { return has(r, "reboot"); }, testDeadlineMs(20000))) << output();
    const std::string actions = sysroot.read("/var/log/hostActions.log");
    EXPECT_NE(actions.find("root@127.0.0.1:/mnt/qel/upgrade/.upgrade.d/plz-avb.tar.gz"), std::string::npos) << actions;
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/plz-avb.tar.gz"));
}

TEST_F(ZevVideoBox, ADrivesPicturesFillTheScreen)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startThePictureFrame(deadline);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(output().find(".thumbs/0.jpg"), std::string::npos);

    const std::string file = sysroot.path("/tmp/picture.png");
    auto showsFirst = [&] { return showsTheFirstPicture(file); };
    auto showsSecond = [&] {
        return allNear(shootArea(file, c_left), 0x000000u) && allNear(shootArea(file, c_middle), 0x20C040u)
            && allNear(shootArea(file, c_right), 0x000000u);
    };
    auto keep = [&](const char* suffix) {
        if (const char* to = std::getenv("ZEV_KEEP_SHOT"))
            std::filesystem::copy_file(
                file, std::string(to) + suffix, std::filesystem::copy_options::overwrite_existing);
    };
    // The interval is a minute: the first picture stays while it is looked at.
    EXPECT_TRUE(waitScreen(showsFirst)) << output();
    keep("-first.png");

    // "Next" of the control popup, centred at the bottom: (800 - 640) / 2
    // plus its own left and half its width; the popup's top is 480 - 70.
    const int x = 80 + 364 + 35;
    const int y = 410 + 35;
    touch(x, y, true);
    touch(x, y, false);
    ASSERT_TRUE(waitOutput("PictureView::changeFileIndex to file /mnt/user_sda1/b.jpeg", testDeadlineMs(30000)))
        << output();
    EXPECT_TRUE(waitScreen(showsSecond)) << output();
    keep("-second.png");
}

// A page flip from the master ends the slide show: the show goes back to
// the page it was started from, the flip goes on from there, and the
// picture leaves the screen.
TEST_F(ZevVideoBox, AFlipFromTheMasterEndsThePictureFrame)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startThePictureFrame(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = sysroot.path("/tmp/picture.png");
    ASSERT_TRUE(waitScreen([&] { return showsTheFirstPicture(file); })) << output();

    command("PAGE-Lights");
    ASSERT_TRUE(waitOutput("Panel::flipToPage to=[Lights]", testDeadlineMs(30000))) << output();
    const std::string log = output();
    const size_t stopped = log.find("PictureView::stopPictureView -- stopping.");
    const size_t back = log.find("Panel::flipToPage to=[Home] from=[__pictureViewDisplay]");
    const size_t on = log.find("Panel::flipToPage to=[Lights] from=[Home]");
    ASSERT_NE(stopped, std::string::npos) << log;
    ASSERT_NE(back, std::string::npos) << log;
    ASSERT_NE(on, std::string::npos) << log;
    EXPECT_LT(stopped, back);
    EXPECT_LT(back, on);
    EXPECT_TRUE(waitScreen([&] { return !showsTheFirstPicture(file); })) << "the picture stayed";
}

} // namespace
