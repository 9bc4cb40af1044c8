// The option table as a whole: every name can be given, and the names a user relies on exist.
#include "settings/option_table.h"

#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace pavlor::test {
namespace {

// Gives a value the row's type accepts, with its leading "=" so that it can be appended to the
// name. The set and clear types take no value; types not listed get quoted text.
std::string SampleValue(OptionType type) {
    switch (type) {
        case OptInteger:
            return "=12";
        case OptReal:
            return "=1.5";
        case OptBoolean:
            return "=true";
        case OptColour:
            return "=#102030";
        case OptTextAttributes:
            return "=\"b #102030\"";
        case OptBoardSize:
            return "=big";
        case OptFont:
            return "=\"Arial:10\"";
        case OptSerialSettings:
            return "=2400,8,None,1,None";
        case OptSetTrue:
        case OptSetFalse:
            return "";
        default:
            return "=\"value\"";
    }
}

class OptionTableTest : public SettingsTest {};

TEST_F(OptionTableTest, EveryNamedRowTakesAValueAndTheResultCanBeSaved) {
    for (const OptionRow& row : OptionTable()) {
        // The nameless row cannot be typed, and a settings file row takes the name of a file to
        // read rather than a plain value.
        if (row.type == OptNone || row.type == OptSettingsFile) continue;
        // Each option starts from fresh settings, so a size chosen by one row cannot affect the
        // next.
        ResetSettings();
        std::string option = "/" + std::string(row.name) + SampleValue(row.type);
        EXPECT_FALSE(Parse(option)) << option;
        EXPECT_FALSE(SettingsFileText(appSettings).empty());
    }
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(OptionTableTest, EachSavedOptionIsWrittenOnce) {
    std::vector<const OptionRow*> saved;
    for (const OptionRow& row : OptionTable()) {
        if (!row.saved) continue;
        // Targets are compared with those of all saved rows before this one, so two saved rows may
        // not share a field.
        for (const OptionRow* other : saved) EXPECT_FALSE(other->target == row.target) << row.name;
        saved.push_back(&row);
        // Looking up the saved name must lead back to this same row, or reading the file would set
        // something else.
        EXPECT_EQ(FindOption(row.name), &row) << row.name;
    }
}

TEST_F(OptionTableTest, PositionalRowsComeFirst) {
    auto table = OptionTable();
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0].name, "loadGameFile");
    EXPECT_EQ(table[1].name, "");
    EXPECT_EQ(table[1].type, OptNone);
    // Lookup is case-sensitive and returns null for an unknown name.
    EXPECT_EQ(FindOption("loadgamefile"), nullptr);
}

// The short names of booleans set and clear the same field as the long name.
TEST_F(OptionTableTest, ShortBooleanNamesShareTheLongNamesField) {
    for (const OptionRow& row : OptionTable()) {
        // Only the unsaved short names need partners that clear the field.
        if (row.type != OptSetTrue || row.saved) continue;
        // For "debug" these are "xdebug" and "-debug", typed as "/xdebug" and "--debug".
        const OptionRow* cleared = FindOption("x" + std::string(row.name));
        const OptionRow* dashed = FindOption("-" + std::string(row.name));
        ASSERT_TRUE(cleared && dashed) << row.name;
        EXPECT_EQ(cleared->type, OptSetFalse);
        EXPECT_EQ(dashed->type, OptSetFalse);
        EXPECT_TRUE(cleared->target == row.target && dashed->target == row.target) << row.name;
    }
}

}  // namespace
}  // namespace pavlor::test
