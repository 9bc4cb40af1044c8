// Where the settings file lives: beside the program when that works, else the user's config.
#include "settings/settings_location.h"

#include <unistd.h>

#include "settings_test_support.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

// Adds nothing to SettingsTest, but gives these cases a suite of their own; SetUp hands each one a
// new, empty scratch directory.
class SettingsLocation : public SettingsTest {};

TEST_F(SettingsLocation, ProgramDirectoryIsWhereTheTestProgramLives) {
    // On Linux this link names the running executable, so the expected value depends neither on
    // argv[0] nor on the current directory.
    fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(FindProgramDirectory(), self.parent_path().string());
}

TEST_F(SettingsLocation, WritableProgramDirectoryIsAPortableInstall) {
    EXPECT_EQ(ChooseSettingsDirectory(scratch.string(), "/xdg", "/home/u"), scratch.string());
}

TEST_F(SettingsLocation, ExistingFileBesideTheProgramIsUsedEvenWhenReadOnly) {
    WriteFile("pavlor.ini", "");
    // The file has to exist before the write permission goes. TearDown gives the owner's
    // permissions back, without which the directory could not be emptied.
    fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ChooseSettingsDirectory(scratch.string(), "/xdg", "/home/u"), scratch.string());
}

TEST_F(SettingsLocation, OtherwiseTheUserConfigurationDirectory) {
    // This path is never created, so it can neither hold a settings file nor be written to.
    std::string gone = (scratch / "gone").string();
    EXPECT_EQ(ChooseSettingsDirectory(gone, "/xdg", "/home/u"), "/xdg/pavlor");
    EXPECT_EQ(ChooseSettingsDirectory(gone, "", "/home/u"), "/home/u/.config/pavlor");
    // A relative XDG path counts as unset, just like the empty one above, so the choice falls to
    // .config below the home directory.
    EXPECT_EQ(ChooseSettingsDirectory(gone, "relative/xdg", "/home/u"), "/home/u/.config/pavlor");
}

TEST_F(SettingsLocation, UnwritableProgramDirectoryWithoutAFileIsSkipped) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ChooseSettingsDirectory(scratch.string(), "/xdg", "/home/u"), "/xdg/pavlor");
}

TEST_F(SettingsLocation, RelativeSettingsNamesAreTakenInTheSettingsDirectory) {
    settingsDirectory = "/etc/x";
    EXPECT_EQ(SettingsFilePath("pavlor.ini"), "/etc/x/pavlor.ini");
    EXPECT_EQ(SettingsFilePath("/abs/p.ini"), "/abs/p.ini");
}

}  // namespace
}  // namespace pavlor::test
