// A settings save that cannot be done (a read-only or full storage) is an
// error at the default log level: what the panel uses is then not what it
// starts with next time. Running as root, the tests put something in the
// save's way that permissions would not: a folder where the file goes, or
// no folder for it at all.
#include "SettingsTestSupport.h"

#include "settings/Passcode.h"
#include "settings/ProfileManager.h"
#include "support/LineCollector.h"
#include "xml/XmlDataPaths.h"

#include <filesystem>
#include <functional>

namespace {

struct SaveRow {
    const char* name;
    const char* file;
    const char* who;
    // Marks the store changed and saves it.
    std::function<void(LocalInfo&)> save;
};

void PrintTo(const SaveRow& row, std::ostream* out)
{
    *out << row.name;
}

enum class Way { FolderInThePlace, NoFolder };

class SaveFailure : public SettingsTest, public ::testing::WithParamInterface<std::tuple<SaveRow, Way>> {
protected:
    void block(const SaveRow& row, Way way)
    {
        if (way == Way::NoFolder) {
            std::filesystem::remove_all(sysroot.path("/opt/qel"));
            return;
        }
        // A folder that is not empty: the rename of the new file onto it fails.
        sysroot.write(std::string(row.file) + "/in-the-way", "");
    }
};

TEST_P(SaveFailure, IsLoggedAsAnError)
{
    const auto& [row, way] = GetParam();
    block(row, way);
    LineCollector lines;
    row.save(*settings);
    const auto errors = lines.with(std::string(row.who) + " ");
    ASSERT_EQ(errors.size(), 1u) << "lines seen: " << lines.lines().size();
    EXPECT_NE(errors[0].find("not saved"), std::string::npos) << errors[0];
    const std::string file = row.file;
    EXPECT_NE(errors[0].find(file.substr(file.rfind('/'))), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(Stores, SaveFailure,
    ::testing::Combine(::testing::Values(SaveRow { "Local", "/opt/qel/local.leq", "LocalInfo::updateLocalFile",
                                             [](LocalInfo& settings) {
                                                 settings.setVolume(31);
                                                 EXPECT_FALSE(settings.updateLocalFile());
                                             } },
                           SaveRow { "Passcodes", "/opt/qel/passcode.leq", "Passcode::updateFile",
                               [](LocalInfo&) {
                                   Passcode store;
                                   store.addCode("installer", "2468", true);
                                   EXPECT_FALSE(store.updateFile());
                               } },
                           SaveRow { "Profiles", "/opt/qel/profile.leq", "ProfileManager::updateFile",
                               [](LocalInfo&) { ProfileManager(XmlDataPaths::getInstance()).updateFile(); } }),
        ::testing::Values(Way::FolderInThePlace, Way::NoFolder)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Way::NoFolder ? "NoFolder" : "FolderInThePlace");
    });

} // namespace
