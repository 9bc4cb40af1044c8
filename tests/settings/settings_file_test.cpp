// Writing the settings file: the exact form of each kind of value, reading every saved option
// back unchanged, and failures that must leave the previous file alone.
#include "settings/settings_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "settings/option_table.h"
#include "settings/value_converters.h"
#include "settings_test_support.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

// The line break that ends the text adds no empty last element, because getline stops there.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Compares whole lines, so "/x=4" is not found in "/x=40".
bool HasLine(const std::string& text, const std::string& line) {
    auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives every saved option a value far from its default, with the characters that need care.
class Scrambler {
  public:
    // Keeps a reference, so the settings must outlive the Scrambler.
    explicit Scrambler(AppSettings& s) : s_(s) {}

    // Counts the row, then lets the type held in row.target pick the Set overload. The count makes
    // values differ from row to row, and a target type that no overload accepts does not compile.
    void Visit(const OptionRow& row) {
        ++n_;
        std::visit([&](auto target) { Set(row, target); }, row.target);
    }

  private:
    // Chosen in turn by n_ % 6. Together they force each way of writing text: braces, quotes with
    // escapes, and the empty value.
    static constexpr const char* texts[] = {
        "C:\\Program Files\\engine",  // backslash: brace form
        "close } and \\ back",        // both: quoted, backslash doubled
        "two\nlines",                 // newline
        "say \"hi\"\tand\rmore\x01",  // quotes and control characters
        "{braced} text",
        "",
    };
    // None of these holds both kinds of quote and a closing brace, because such a name has no
    // written form and would be left out of the file.
    static constexpr const char* fileNames[] = {
        "C:\\games\\my games.pgn", "it's \"quoted\".pgn", "plain.wav", "a'b.wav", "",
    };

    void Set(const OptionRow&, std::monostate) {}
    // Only OptText rows get line breaks and control characters; the other string rows are written
    // without escapes and get file names.
    void Set(const OptionRow& row, std::string AppSettings::*field) {
        s_.*field = row.type == OptText ? texts[n_ % std::size(texts)]
                                        : fileNames[n_ % std::size(fileNames)];
    }
    void Set(const OptionRow&, ClassSound sound) {
        s_.textClasses[sound.textClass].sound = fileNames[n_ % std::size(fileNames)];
    }
    // Starts at -3963 for the first row and turns positive at row 109, so negative numbers are
    // written and read too.
    void Set(const OptionRow&, int AppSettings::*field) { s_.*field = n_ * 37 - 4000; }
    // Multiples of 1/8 are exact in binary, so a value such as 0.375 for row 3 can return from its
    // text without rounding error.
    void Set(const OptionRow&, float AppSettings::*field) { s_.*field = 0.125f * n_; }
    // Flipping the default guarantees a change, which a fixed value would not.
    void Set(const OptionRow&, bool AppSettings::*field) { s_.*field = !(s_.*field); }
    void Set(const OptionRow&, Colour AppSettings::*field) {
        // The mask keeps the product within the 24 bits of a colour: row 2 gives 0x020406.
        s_.*field = (0x010203u * n_) & 0xFFFFFF;
    }
    void Set(const OptionRow&, SerialSettings AppSettings::*field) {
        // Differs from the default 9600,7,Space,1,None in all five parts of the written form.
        s_.*field = SerialSettings{57600, 5, ParityMark, StopBits1_5, false, false, true};
    }
    void Set(const OptionRow&, ColourClass textClass) {
        s_.textClasses[textClass].colour = (0x0a0b0cu * n_) & 0xFFFFFF;
        // Runs through 0 to 15, all combinations of the four style bits.
        s_.textClasses[textClass].effects = n_ % 16;
    }
    // One font row stands for a font at each board size, so the whole column is filled, with a
    // different point size in each entry.
    void Set(const OptionRow&, FontKind kind) {
        for (size_t size = 0; size < BoardSizeCount; ++size) {
            FontSpec& f = s_.fonts[size][kind];
            f.faceName = size % 2 ? "Courier New" : "DejaVu Sans Mono";
            f.pointSize = 4.5f + static_cast<float>(size + kind);
            // The low four bits of the size index become the styles: size 5 is bold and
            // underlined.
            f.bold = size & 1, f.italic = size & 2, f.underline = size & 4, f.strikeout = size & 8;
        }
    }

    AppSettings& s_;
    int n_ = 0;
};

class SettingsFile : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Set after the base SetUp; WriteSettingsFile does nothing without a main window.
        frontEnd.mainWindow = true;
    }

    // Resets first, so that whatever is found afterwards came from the text. A failed ASSERT
    // leaves only this helper, and the calling test goes on with its own checks.
    void ReadBack(const std::string& text) {
        ResetSettings();
        fs::path file = WriteFile("readback.ini", text);
        ASSERT_FALSE(EndingOf([&] { ReadOptionsFile(file.string(), ""); }))
            << frontEnd.fatals.back();
    }
};

TEST_F(SettingsFile, EverySavedOptionReadsBackUnchanged) {
    AppSettings saved;
    Scrambler scrambler(saved);
    for (const OptionRow& row : OptionTable()) {
        if (row.saved) scrambler.Visit(row);
    }
    // Replaces the number the Scrambler stored, which is no index of a size name and could not be
    // written as one.
    saved.boardSize = 7;
    std::string text = SettingsFileText(saved);
    ReadBack(text);
    // Writing the settings again and comparing the text covers all saved options at once; the
    // checks below name the parts that are harder to spot in a long text.
    EXPECT_EQ(SettingsFileText(appSettings), text);
    EXPECT_EQ(appSettings.boardSize, 7);  // not the last size of the font rows
    EXPECT_EQ(appSettings.fonts, saved.fonts);
    EXPECT_EQ(appSettings.textClasses, saved.textClasses);
    EXPECT_EQ(appSettings.comPortSettings, saved.comPortSettings);
    EXPECT_EQ(appSettings.premoveWhiteText, saved.premoveWhiteText);
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(SettingsFile, DefaultsReadBackUnchanged) {
    AppSettings defaults;
    // An unchosen size is not written, and the font lines name sizes of their own as they are
    // read. Choosing one here puts a /boardSize line in the file to settle the result.
    defaults.boardSize = 0;
    std::string text = SettingsFileText(defaults);
    ReadBack(text);
    EXPECT_EQ(SettingsFileText(appSettings), text);
    EXPECT_EQ(appSettings.fonts, defaults.fonts);
    EXPECT_EQ(appSettings.icsMenu, defaults.icsMenu);
}

TEST_F(SettingsFile, StartsWithTheSevenHeaderLines) {
    std::vector<std::string> lines = Lines(SettingsFileText(AppSettings{}));
    // Takes eight lines, the seven of the header and the first option, to show that nothing stands
    // between them.
    std::vector<std::string> header(lines.begin(), lines.begin() + 8);
    EXPECT_EQ(header, (std::vector<std::string>{
                          ";",
                          "; Pavlor 4.2.3 Save Settings file",
                          ";",
                          "; You can edit the values of options that are already set in this "
                          "file,",
                          "; but if you add other options, the next Save Settings will not save "
                          "them.",
                          "; Use a shortcut, an @indirection file, or a .bat file instead.",
                          ";",
                          "/whitePieceColor=#ffffcc",
                      }));
}

// A change to the default settings and the exact line it must produce; an empty change checks a
// default.
struct FormCase {
    std::function<void(AppSettings&)> set;
    std::string line;
};

class SettingsFileForms : public SettingsTest, public ::testing::WithParamInterface<FormCase> {};

// Text goes in braces as it is, so C:\x becomes {C:\x}. A closing brace or a control character
// forces double quotes, where backslashes are doubled and \x02 becomes \002. File names have no
// escapes: they take double quotes, single quotes if they contain a double one, and braces if they
// contain both.
TEST_P(SettingsFileForms, WritesTheValueInItsForm) {
    AppSettings s;
    GetParam().set(s);
    std::string text = SettingsFileText(s);
    EXPECT_TRUE(HasLine(text, GetParam().line)) << text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SettingsFileForms, ::testing::Values(
    FormCase{[](AppSettings& s) { s.premoveWhiteText = "C:\\x"; }, "/premoveWhiteText={C:\\x}"},
    FormCase{[](AppSettings& s) { s.premoveWhiteText = "a}\\b"; },
             "/premoveWhiteText=\"a}\\\\b\""},
    FormCase{[](AppSettings& s) { s.premoveWhiteText = "e4 \"x\"\t\x02"; },
             "/premoveWhiteText=\"e4 \\\"x\\\"\\t\\002\""},
    FormCase{[](AppSettings& s) { s.premoveWhiteText = "cr\r}"; },
             "/premoveWhiteText=\"cr\\r}\""},
    FormCase{[](AppSettings& s) { s.saveGameFile = "C:\\my games.pgn"; },
             "/saveGameFile=\"C:\\my games.pgn\""},
    FormCase{[](AppSettings& s) { s.saveGameFile = "say \"x\".pgn"; },
             "/saveGameFile='say \"x\".pgn'"},
    FormCase{[](AppSettings& s) { s.saveGameFile = "it's \"x\".pgn"; },
             "/saveGameFile={it's \"x\".pgn}"},
    FormCase{[](AppSettings& s) { s.timeDelay = 0.5f; }, "/timeDelay=0.5"},
    FormCase{[](AppSettings& s) { s.timeIncrement = -1; }, "/timeIncrement=-1"},
    FormCase{[](AppSettings& s) { s.x = UnsetPosition; }, "/x=-2147483648"},
    FormCase{[](AppSettings& s) { s.showCoords = true; }, "/showCoords=true"},
    FormCase{[](AppSettings& s) { s.historyUp = true; }, "/historyUp"},
    FormCase{[](AppSettings& s) { s.darkSquareColor = 0x77A26D; }, "/darkSquareColor=#77a26d"},
    FormCase{[](AppSettings& s) { s.textClasses[ClassTell].effects = 15; },
             "/colorTell=\"bius #ff0000\""},
    FormCase{[](AppSettings&) {}, "/colorShout=\"#209000\""},
    FormCase{[](AppSettings& s) { s.boardSize = 3; }, "/boardSize=petite"},
    FormCase{[](AppSettings&) {}, "/size=tiny /clockFont=\"Arial:9 b\""},
    FormCase{[](AppSettings&) {}, "/size=titanic /icsFont=\"Courier New:8\""},
    FormCase{[](AppSettings&) {}, "/comPortSettings=9600,7,Space,1,None"},
    FormCase{[](AppSettings& s) { s.comPortSettings.outDsr = true; },
             "/comPortSettings=9600,7,Space,1,DSR"},
    FormCase{[](AppSettings& s) { s.comPortSettings.parity = 9; s.comPortSettings.stopBits = -1; },
             "/comPortSettings=9600,7,??,??,None"}
));
// clang-format on

TEST_F(SettingsFile, LeavesOutWhatIsNotSavedOrCannotBeReadBack) {
    AppSettings s;
    s.ringBellAfterMoves = false;
    // Holds the closing mark of all three file name forms, so none can carry it and the line is
    // left out.
    s.soundMove = "both ' and \" and }";
    std::string text = SettingsFileText(s);
    EXPECT_EQ(text.find("/ringBellAfterMoves"), std::string::npos);
    EXPECT_EQ(text.find("/soundMove"), std::string::npos);
    // This option is written as a bare name, which can only switch it on, so when off it has no
    // line.
    EXPECT_EQ(text.find("/historyUp"), std::string::npos);
    EXPECT_EQ(text.find("/settingsFile"), std::string::npos);
    EXPECT_EQ(text.find("/boardSize"), std::string::npos);  // no size chosen yet
}

TEST_F(SettingsFile, EveryFontHasALinePerBoardSize) {
    std::string text = SettingsFileText(AppSettings{});
    for (const char* font :
         {"clockFont", "messageFont", "coordFont", "tagsFont", "commentFont", "icsFont"}) {
        for (std::string_view size : BoardSizeNames) {
            std::string start = "/size=" + std::string(size) + " /" + font + "=\"";
            // The leading line break ties the match to the start of a line.
            EXPECT_NE(text.find("\n" + start), std::string::npos) << start;
        }
    }
}

TEST_F(SettingsFile, WindowPlacementsAreTakenFromTheFrontEnd) {
    WindowPlacements p;
    p.main = {true, true, {10, 20, 500, 600}};
    // The numbers are left, top, right and bottom. Width is 301 - 1 = 300; the height of 202 - 2 =
    // 200 is expected as 295, that is 95 more, with coachPaneHidden set.
    p.analysis = {true, true, {1, 2, 301, 202}};
    p.coachPaneHidden = true;
    // The second flag tells that the window is hidden. Its size is still taken, 7 - 5 = 2 wide,
    // while historyUp is cleared.
    p.history = {true, false, {5, 6, 7, 8}};
    AppSettings s;
    s.historyUp = true;
    TakeWindowPlacements(p, s);
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.analysisX, s.analysisY, s.analysisW, s.analysisH}),
              std::vector<int>({10, 20, 1, 2, 300, 295}));
    EXPECT_EQ(s.icsX, UnsetPosition);  // no ICS window: kept
    EXPECT_EQ(s.historyW, 2);
    EXPECT_FALSE(s.historyUp);  // the history window exists but is hidden
}

TEST_F(SettingsFile, WritesOnlyWithAMainWindow) {
    frontEnd.mainWindow = false;
    WriteSettingsFile("pavlor.ini");
    EXPECT_FALSE(fs::exists(scratch / "pavlor.ini"));
    frontEnd.mainWindow = true;
    // Shows that writing asks the front end for the current placements: the left edge 40 must
    // appear as /x=40.
    frontEnd.placements.main = {true, true, {40, 50, 90, 90}};
    WriteSettingsFile("pavlor.ini");
    std::string text = ReadFile(scratch / "pavlor.ini");
    EXPECT_TRUE(HasLine(text, "/x=40")) << text;
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(SettingsFile, CreatesTheSettingsDirectoryWhenNeeded) {
    // Neither of the two directory levels exists yet.
    settingsDirectory = (scratch / "config" / "pavlor").string();
    WriteSettingsFile("pavlor.ini");
    EXPECT_TRUE(fs::exists(scratch / "config" / "pavlor" / "pavlor.ini"));
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(SettingsFile, WriteThroughALinkReplacesTheLinkedFile) {
    fs::path real = WriteFile("real/pavlor.ini", "old\n");
    // Replacing the name in the directory would turn the link into a plain file and leave the real
    // one old; both are checked below.
    fs::create_symlink(real, scratch / "pavlor.ini");
    WriteSettingsFile("pavlor.ini");
    EXPECT_TRUE(fs::is_symlink(scratch / "pavlor.ini"));
    EXPECT_NE(ReadFile(real), "old\n");
}

TEST_F(SettingsFile, UnusableLocationGivesAnErrorNotACrash) {
    WriteFile("not-a-directory", "x");
    // The path leads through an ordinary file, so the directory can be neither used nor created,
    // even by the superuser.
    WriteSettingsFile((scratch / "not-a-directory" / "pavlor.ini").string());
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_NE(frontEnd.errors[0].find("not-a-directory/pavlor.ini"), std::string::npos)
        << frontEnd.errors[0];
}

TEST_F(SettingsFile, UnwritableDirectoryKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::path file = WriteFile("pavlor.ini", "/mps=7\n");
    // Without write permission no file can be created in the directory, but the old one can still
    // be opened and read below.
    fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    WriteSettingsFile("pavlor.ini");
    EXPECT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(ReadFile(file), "/mps=7\n");
}

// A full disk, as the file-size limit makes it: the write fails part-way.
TEST_F(SettingsFile, FailedWriteKeepsTheOldFileWhole) {
    fs::path file = WriteFile("pavlor.ini", "/mps=7\n");
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // Lowers only the soft limit, which an ordinary process may raise again afterwards. The font
    // lines alone exceed 1000 bytes, so the write cannot finish.
    small.rlim_cur = 1000;
    // By default SIGXFSZ kills the process; when it is ignored, the write returns an error that
    // the code can handle. This has to come before the limit is lowered.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WriteSettingsFile("pavlor.ini");
    // Restored before the checks, so that the test's own output and later tests are not cut off.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(ReadFile(file), "/mps=7\n");
    // Only pavlor.ini may remain in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 1)
        << "the temporary file is left behind";
}

TEST_F(SettingsFile, SavedFileIsReadAtTheNextStart) {
    appSettings.boardSize = 12;
    appSettings.premoveBlackText = "e5\nd5";
    appSettings.colorBackground = 0x123456;
    WriteSettingsFile("pavlor.ini");
    // Without the reset the values set above would still be there and the checks would prove
    // nothing.
    ResetSettings();
    ASSERT_TRUE(ReadOptionsFile("pavlor.ini", settingsDirectory).found);
    EXPECT_EQ(appSettings.boardSize, 12);
    EXPECT_EQ(appSettings.premoveBlackText, "e5\nd5");
    EXPECT_EQ(appSettings.colorBackground, 0x123456u);
}

}  // namespace
}  // namespace pavlor::test
