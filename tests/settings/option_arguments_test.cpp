// Option text as a user types it: names, values, quoting, positional arguments and the errors.
#include <functional>

#include "settings/value_converters.h"
#include "settings_test_support.h"

namespace pavlor::test {
namespace {

using Reader = std::function<std::string(const AppSettings&)>;

// Turns a flag into text, since a Reader returns a string that is compared with the expected
// column of the table.
std::string Flag(bool value) {
    return value ? "true" : "false";
}
// Pads to six lower-case digits, so leading zeros count in the comparison: "0 128 0" must come out
// as "008000", with the first component in the highest byte.
std::string Hex(Colour colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06x", colour);
    return buffer;
}
// std::to_string prints six decimals, so 12 points read as "12.000000". The style letters follow
// in the fixed order b i u s, each after a space, whatever order the user typed them in.
std::string Font(const FontSpec& f) {
    return f.faceName + "/" + std::to_string(f.pointSize) + (f.bold ? " b" : "") +
           (f.italic ? " i" : "") + (f.underline ? " u" : "") + (f.strikeout ? " s" : "");
}

// The readers run after the parse and look at one setting each. Several options in one case apply
// from left to right, so "/debug /xdebug" ends as false.
const Reader debugMode = [](const AppSettings& s) { return Flag(s.debugMode); };
const Reader icsHost = [](const AppSettings& s) { return s.internetChessServerHost; };
const Reader firstProgram = [](const AppSettings& s) { return s.firstChessProgram; };
// Escapes are decoded only between double quotes; bare words and braces keep the backslash. An
// octal escape takes at most three digits, so "\1012" is \101, the letter A, followed by a plain
// 2.
const Reader initString = [](const AppSettings& s) { return s.initString; };
// Receives the first word that belongs to no option. An unquoted value ends at a space, so
// "/clockFont=Arial:12 b" leaves "b" to be stored here, or to be refused when a game file was
// already given.
const Reader gameFile = [](const AppSettings& s) { return s.loadGameFile; };
// Reads the index that a size name stands for, whatever its case: "Small" is 5 and "TITANIC" is
// 17.
const Reader boardSize = [](const AppSettings& s) { return std::to_string(s.boardSize); };
// Covers the number rules: "12abc" gives 12, "abc" gives 0, and a value too large for an int stops
// at 2147483647.
const Reader movesPerSession = [](const AppSettings& s) {
    return std::to_string(s.movesPerSession);
};
// Index 5 is the size "small", the one chosen in the cases that read this font.
const Reader smallClockFont = [](const AppSettings& s) { return Font(s.fonts[5][FontClock]); };
// Shows whether a font reached a size that was not chosen. After "/size=small" this entry keeps
// its 21 points; with no size chosen it takes the new 11.5.
const Reader hugeClockFont = [](const AppSettings& s) { return Font(s.fonts[14][FontClock]); };
// Effects are a sum of bits: b is 1, i is 2, u is 4 and s is 8, so "bi" gives 3 and "us" gives 12.
// With "b" alone the effect is stored, the colour is 0 and an error box appears.
const Reader shoutClass = [](const AppSettings& s) {
    const TextClass& c = s.textClasses[ClassShout];
    return std::to_string(c.effects) + " " + Hex(c.colour);
};
// Out-of-range components are accepted: in "300 256 -1" the first two keep their low byte, 2c and
// 00, and -1 is read as 01.
const Reader whitePieces = [](const AppSettings& s) { return Hex(s.whitePieceColor); };
// Parity and stop bits print as their enumeration numbers, so "none" is 0 and "Odd" is 1, while
// stop bits "1.5" is 1 and "2" is 2. The three flow control flags run together at the end, as in
// "falsetruefalse" for cts.
const Reader serial = [](const AppSettings& s) {
    const SerialSettings& p = s.comPortSettings;
    return std::to_string(p.baudRate) + " " + std::to_string(p.dataBits) + " " +
           std::to_string(p.parity) + " " + std::to_string(p.stopBits) + " " + Flag(p.outXonXoff) +
           Flag(p.outCts) + Flag(p.outDsr);
};

// One row of the table. When fatal is set, read and expected are not used, so such rows pass {}
// for the reader; in the other rows it must be callable, as an empty std::function throws when
// called.
struct ArgumentCase {
    std::string args;
    Reader read;  // what to look at afterwards (unless the parse is fatal)
    std::string expected;
    std::string fatal = {};  // the fatal text, when the arguments end the program
    std::string error = {};  // a non-fatal error box
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its argument text
// instead of dumping its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.args;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one SettingsTest already has.
class OptionArguments : public SettingsTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(OptionArguments, StoreTheValueOrEndTheProgram) {
    const ArgumentCase& c = GetParam();
    // An Ending is returned only when the arguments would have ended the program; otherwise the
    // values are in appSettings.
    std::optional<Ending> ending = Parse(c.args);
    if (!c.fatal.empty()) {
        ASSERT_TRUE(ending.has_value()) << "not fatal";
        EXPECT_EQ(ending->text, "Fatal Error: " + c.fatal);
        EXPECT_EQ(ending->status, 2);
        // Leaves before c.read is called, because fatal rows have no reader.
        return;
    }
    // The streamed text is evaluated only when the check fails, which is when ending holds a
    // value.
    ASSERT_FALSE(ending.has_value()) << ending->text;
    EXPECT_EQ(c.read(appSettings), c.expected);
    if (c.error.empty()) {
        EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.errors.front();
    } else {
        // Must stop the test on failure, since the next line indexes the first error.
        ASSERT_EQ(frontEnd.errors.size(), 1u);
        EXPECT_EQ(frontEnd.errors[0], c.error);
    }
}

// At 32 characters the face name is refused, and the message repeats the whole entry with its
// size.
const std::string longFace(32, 'F');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, OptionArguments, ::testing::Values(
    // Booleans: long name with a value, short name, and both negations.
    ArgumentCase{"/debug", debugMode, "true"},
    ArgumentCase{"-debug", debugMode, "true"},
    ArgumentCase{"/debug /xdebug", debugMode, "false"},
    ArgumentCase{"-debug /-debug", debugMode, "false"},
    ArgumentCase{"/debug --debug", debugMode, "false"},
    ArgumentCase{"/debug /debugMode=false", debugMode, "false"},
    ArgumentCase{"/debugMode:TRUE", debugMode, "true"},
    ArgumentCase{"/debugMode  =  t", debugMode, "true"},
    ArgumentCase{"/debugMode", {}, "", "No value provided for argument /debugMode"},
    ArgumentCase{"/debugMode\n/debug", {}, "", "No value provided for argument /debugMode"},
    ArgumentCase{"/debugMode=maybe", {}, "", "Unrecognized boolean argument value maybe"},
    ArgumentCase{"/popUpErrors=true /xpopup /popup", [](const AppSettings& s) {
        // Three spellings reach one field and the last wins: true, then false from /xpopup, then
        // true from /popup.
        return Flag(s.popupMoveErrors); }, "true"},
    // Names are case-sensitive, size names are not.
    ArgumentCase{"/DebugMode=true", {}, "", "Unrecognized argument /DebugMode"},
    ArgumentCase{"-nosuch:1", {}, "", "Unrecognized argument -nosuch"},
    ArgumentCase{"/size=Small", boardSize, "5"},
    ArgumentCase{"/boardSize TITANIC", boardSize, "17"},
    ArgumentCase{"/size=huge2", {}, "", "Unrecognized board size value huge2"},
    // Empty and missing values.
    ArgumentCase{"/icshost=", {}, "", "No value provided for argument /icshost"},
    ArgumentCase{"/icshost=h /icshost \"\"", icsHost, ""},
    ArgumentCase{"/icshost=\"unterminated value", icsHost, "unterminated value"},
    ArgumentCase{"/icshost='say \"hi\"'", icsHost, "say \"hi\""},
    // Backslashes: kept in file names, escapes in text.
    ArgumentCase{R"(/fcp="C:\engines\gnu chess.exe")", firstProgram, R"(C:\engines\gnu chess.exe)"},
    ArgumentCase{R"(/fcp=C:\new\tab)", firstProgram, R"(C:\new\tab)"},
    ArgumentCase{R"(/initString="new\nrandom\n")", initString, "new\nrandom\n"},
    ArgumentCase{R"(/initString="\b\f\r\t\q\\\"")", initString, "\b\f\r\tq\\\""},
    ArgumentCase{R"(/initString="\101\1012\7")", initString, "AA2\a"},
    ArgumentCase{R"(/initString=new\nrandom)", initString, R"(new\nrandom)"},
    ArgumentCase{"/initString=\"abc\\", {}, "", "Incomplete \\ escape in value for /initString"},
    ArgumentCase{"/initString={two\nlines \\n \"as typed\"}", initString,
                 "two\nlines \\n \"as typed\""},
    ArgumentCase{"/initString={never closed", initString, "never closed"},
    // Numbers read their leading part.
    ArgumentCase{"/mps=12abc", movesPerSession, "12"},
    ArgumentCase{"/mps=abc", movesPerSession, "0"},
    ArgumentCase{"/mps=-7", movesPerSession, "-7"},
    ArgumentCase{"/mps=99999999999999", movesPerSession, "2147483647"},
    ArgumentCase{"/timeDelay=0.25", [](const AppSettings& s) {
        // Printed with six decimals, hence "0.250000" for 0.25.
        return std::to_string(s.timeDelay); }, "0.250000"},
    // Positional arguments: the first is the game file, a second one is refused.
    ArgumentCase{"games/first.pgn", gameFile, "games/first.pgn"},
    ArgumentCase{"/debug a.pgn /lgi=2", gameFile, "a.pgn"},
    ArgumentCase{"a.pgn b.pgn", {}, "", "Unrecognized argument b.pgn"},
    ArgumentCase{"/ value", {}, "", "Unrecognized argument value"},
    // Comments run to the end of the line.
    ArgumentCase{"; /debug /nosuch\n/mps=3", debugMode, "false"},
    ArgumentCase{"/mps=3 ;/mps=4\n", movesPerSession, "3"},
    // Colours and text classes; a bad colour is the one error that is not fatal.
    ArgumentCase{"/colorShout=\"bi 0 128 0\"", shoutClass, "3 008000"},
    ArgumentCase{"/colorShout=us#0000ff", shoutClass, "12 0000ff"},
    ArgumentCase{"/colorShout=b", shoutClass, "1 000000", "", "Can't parse color name "},
    ArgumentCase{"/wpc=#1a2B3c", whitePieces, "1a2b3c"},
    ArgumentCase{"/wpc=\"300 256 -1\"", whitePieces, "2c0001"},
    ArgumentCase{"/wpc=blue", whitePieces, "000000", "", "Can't parse color name blue"},
    // Fonts go to the board size chosen so far, or to every size before one is chosen.
    ArgumentCase{"/size=small /clockFont=\"Arial:12 b\"", smallClockFont, "Arial/12.000000 b"},
    ArgumentCase{"/size=small /clockFont=\"Arial:12 b\"", hugeClockFont, "Arial/21.000000 b"},
    ArgumentCase{"/size=small /clockFont=Arial:12 b", gameFile, "b"},
    ArgumentCase{"g.pgn /size=small /clockFont=Arial:12 b", {}, "", "Unrecognized argument b"},
    ArgumentCase{"/clockFont=\"Times New Roman 11.5 ius\"", hugeClockFont,
                 "Times New Roman/11.500000 i u s"},
    ArgumentCase{"/clockFont=Arial", {}, "", "Font point size missing: Arial"},
    ArgumentCase{"/clockFont=Arial:", {}, "", "Font point size missing: Arial:"},
    ArgumentCase{"/clockFont=" + longFace + ":9", {}, "", "Font name too long: " + longFace + ":9"},
    // Serial settings.
    ArgumentCase{"/comPortSettings=19200,8,none,2,cts", serial, "19200 8 0 2 falsetruefalse"},
    ArgumentCase{"/comPortSettings=\"4800, ,6 ,Odd,1.5,Xoff/Xon\"", serial,
                 "4800 6 1 1 truefalsefalse"},
    ArgumentCase{"/comPortSettings=9600,7", {}, "", "Can't parse com port settings 9600,7"},
    ArgumentCase{"/comPortSettings=9600,9,None,1,None", {}, "",
                 "Can't parse com port settings 9600,9,None,1,None"},
    ArgumentCase{"/comPortSettings=fast,8,None,1,None", {}, "",
                 "Can't parse com port settings fast,8,None,1,None"},
    // Option files that are not there.
    ArgumentCase{"@missing.ini", {}, "", "Failed to open indirection file missing.ini"},
    ArgumentCase{"/ini=missing.ini", [](const AppSettings& s) { return s.settingsFile; },
                 "pavlor.ini"}
));
// clang-format on

}  // namespace
}  // namespace pavlor::test
