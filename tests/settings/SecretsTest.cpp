// Passwords, passcodes and keys never reach the log, whatever path they take
// through the stores, with every log category at full detail.
#include "SettingsTestSupport.h"

#include "base/Logger.h"
#include "settings/Passcode.h"
#include "settings/SettingsFile.h"
#include "settings/XmlLocalParser.h"
#include "settings/XmlPasscodeParser.h"

#include <mutex>

namespace {

// Holds the logger's subscriber slot for as long as it lives. The destructor empties the slot
// because the object sits on the test's stack while the Logger lives on.
class Collector : public LoggerSubscriber {
public:
    Collector() { Logger::Instance()->setSubscriber(this); }
    ~Collector() override { Logger::Instance()->setSubscriber(nullptr); }
    void logLine(const char* line) override
    {
        // Keeps a line and its newline together; text() copies under the same lock, so it cannot
        // see a half-added line.
        std::lock_guard lock(m_mutex);
        m_text += line;
        m_text += '\n';
    }
    std::string text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

class SecretsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Logger::Instance()->Enable("all");
    }
    void TearDown() override
    {
        // The Logger is shared by the whole process, so full detail left on would carry over into
        // the tests that run next.
        Logger::Instance()->Disable("all");
        SettingsTest::TearDown();
    }
};

TEST_F(SecretsTest, NeverLogged)
{
    // The search is by substring, so "AE5:K3Y" also covers the longer "AE5:K3Y:2" set below.
    // "86420" is page password, stored passcode and matching entry; "97531" is command text and
    // then a code the store was not given.
    const char* secrets[] = { "Pw0rdWeb", "S1pSecret", "QmNqBQL5VFVfwt==", "AE5:K3Y", "86420", "97531", "13579" };
    Collector log;
    sysroot.write("/opt/qel/local.leq",
        "<?xml version=\"1.0\" ?>\n<root>\n  <localInfo>\n    <webPassword>Pw0rdWeb</webPassword>\n"
        "    <sipPassword>S1pSecret</sipPassword>\n    <masterPassword>QmNqBQL5VFVfwt==</masterPassword>\n"
        "    <meshAESKey>AE5:K3Y</meshAESKey>\n    <pagePass index=\"9\">86420</pagePass>\n"
        "    <pagePass index=\"1\">86420</pagePass>\n    <bogus>x</bogus>\n  </localInfo>\n</root>\n");
    XmlLocalParser reader(settings.get());
    ASSERT_TRUE(SettingsFile::load(GfString(localPath()), reader));
    settings->handleCommand(SettingsCommand { 235, 0, "97531", 3 });
    settings->handleCommand(SettingsCommand { 236, 0, "13579", 0 });
    settings->setMeshAESKey("AE5:K3Y:2");
    ASSERT_TRUE(settings->updateLocalFile() || !settings->isDirty());

    Passcode store;
    store.addCode("ann", "86420", true);
    store.addCode("bob", "", true);
    ASSERT_TRUE(store.updateFile());
    XmlPasscodeParser passcodes(&store);
    ASSERT_TRUE(SettingsFile::load(GfString(sysroot.path("/opt/qel/passcode.leq")), passcodes));
    store.setDocked(false);
    Passcode::enterCode(&store, "97531");
    Passcode::enterCode(&store, "86420");

    std::string text = log.text();
    // Guards the searches below: on an empty log each of them would pass without proving anything.
    EXPECT_NE(text.find("LocalInfo::updateLocalFile Write"), std::string::npos) << "the log was collected";
    for (const char* secret : secrets)
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

} // namespace
