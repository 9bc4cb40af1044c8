// Shared set-up of the settings tests: a clean settings record, a scratch directory standing for
// the program's directory, and a front end that records what start-up asks of it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "controller/game_end.h"
#include "settings/app_settings.h"
#include "settings/option_parser.h"
#include "settings/settings_location.h"
#include "support/recording_front_end.h"

namespace pavlor::test {

class SettingsFrontEnd : public RecordingFrontEnd {
  public:
    int startupDialogs = 0;
    int fontCreations = 0;
    int soundLoads = 0;
    std::optional<std::string> icsMenuText;
    bool mainWindow = false;  // as at start-up: a fatal error there must not save anything
    WindowPlacements placements;

    void ShowStartupDialog() override { ++startupDialogs; }
    void CreateFonts() override { ++fontCreations; }
    void LoadSounds() override { ++soundLoads; }
    void BuildIcsContextMenu(const std::string& text) override { icsMenuText = text; }
    bool HasMainWindow() const override { return mainWindow; }
    WindowPlacements CurrentWindowPlacements() const override { return placements; }
};

// What a fatal error left behind: the text shown and the exit status.
struct Ending {
    std::string text;
    int status = -1;
};

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGameEndForTest();  // a fatal error in an earlier test began an exit
        ResetSettings();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pavlor-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        programDirectory = scratch.string();
        settingsDirectory = scratch.string();
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(scratch, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(scratch, ignored);
        programDirectory.clear();
        settingsDirectory.clear();
        ResetSettings();
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& contents) {
        std::filesystem::path path = scratch / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Runs work; the ending when it ended the program, none when it returned.
    template <typename Work>
    std::optional<Ending> EndingOf(Work work) {
        try {
            work();
        } catch (const ProgramEnded& ended) {
            return Ending{frontEnd.fatals.empty() ? "" : frontEnd.fatals.back(), ended.status};
        }
        return std::nullopt;
    }

    std::optional<Ending> Parse(const std::string& text) {
        return EndingOf([&] { ParseOptions(text); });
    }

    SettingsFrontEnd frontEnd;
    std::filesystem::path scratch;
};

}  // namespace pavlor::test
