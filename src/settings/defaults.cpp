// The defaults larger than one value: the fonts of every board size and the text classes.
#include <string_view>

#include "settings/app_settings.h"
#include "settings/value_converters.h"

namespace pavlor {

namespace {

// Only these three fonts vary with the board size; the ICS, comment and tags fonts are the same
// for all sizes. A text such as "Arial:9.0 b" gives ParseFontSpec the face, the point size and the
// style.
struct SizeFonts {
    std::string_view clock, message, coord;
};

// clang-format off
constexpr SizeFonts sizeFonts[BoardSizeCount] = {
    {"Arial:9.0 b",  "Small Fonts:6.0", "Small Fonts:4.0"},  // tiny
    {"Arial:9.0 b",  "Small Fonts:6.0", "Small Fonts:4.0"},  // teeny
    {"Arial:10.0 b", "Small Fonts:7.0", "Small Fonts:5.0"},  // dinky
    {"Arial:10.0 b", "Small Fonts:7.0", "Small Fonts:5.0"},  // petite
    {"Arial:12.0 b", "Arial:8.0 b",     "Small Fonts:6.0"},  // slim
    {"Arial:14.0 b", "Arial:9.0 b",     "Small Fonts:7.0"},  // small
    {"Arial:14.0 b", "Arial:9.0 b",     "Small Fonts:7.0"},  // mediocre
    {"Arial:14.0 b", "Arial:9.0 b",     "Small Fonts:7.0"},  // middling
    {"Arial:15.0 b", "Arial:10.0 b",    "Arial:7.0 b"},      // average
    {"Arial:16.0 b", "Arial:10.0 b",    "Arial:7.0 b"},      // moderate
    {"Arial:16.0 b", "Arial:10.0 b",    "Arial:7.0 b"},      // medium
    {"Arial:17.0 b", "Arial:10.0 b",    "Arial:7.0 b"},      // bulky
    {"Arial:19.0 b", "Arial:10.0 b",    "Arial:7.0 b"},      // large
    {"Arial:20.0 b", "Arial:11.0 b",    "Arial:8.0 b"},      // big
    {"Arial:21.0 b", "Arial:11.0 b",    "Arial:8.0 b"},      // huge
    {"Arial:22.0 b", "Arial:11.0 b",    "Arial:8.0 b"},      // giant
    {"Arial:23.0 b", "Arial:12.0 b",    "Arial:9.0 b"},      // colossal
    {"Arial:24.0 b", "Arial:12.0 b",    "Arial:9.0 b"},      // titanic
};

// In ColourClass order, with effect letters before the colour: entry 0 is ClassShout in #209000,
// entry 8 is ClassSeek in #980808, and the last two, ClassNormal and ClassNone, are black.
constexpr std::string_view classColours[ColourClassCount] = {
    "#209000", "b #289808", "#2020E0", "b #4040FF", "b #FF00FF", "b #FF0000",
    "bi #FF0000", "bi #FF0000", "#980808", "#000000", "#000000",
};
// clang-format on

constexpr std::string_view fixedPitchFont = "Courier New:8.0";
constexpr std::string_view commentFont = "Arial:9.0";

}  // namespace

// Fills 18 rows of 6 fonts; a kind added to FontKind needs its own assignment in the loop, or it
// keeps an empty face and size 0.
FontTable DefaultFontTable() {
    FontTable table;
    for (int size = 0; size < BoardSizeCount; ++size) {
        // Taken by reference, so the assignments below fill the table and not a copy of the row.
        auto& fonts = table[static_cast<size_t>(size)];
        fonts[FontClock] = ParseFontSpec(sizeFonts[size].clock);
        fonts[FontMessage] = ParseFontSpec(sizeFonts[size].message);
        fonts[FontCoord] = ParseFontSpec(sizeFonts[size].coord);
        fonts[FontIcs] = ParseFontSpec(fixedPitchFont);
        fonts[FontComment] = ParseFontSpec(commentFont);
        fonts[FontTags] = ParseFontSpec(fixedPitchFont);
    }
    return table;
}

TextClassTable DefaultTextClasses() {
    TextClassTable classes;
    for (int i = 0; i < ColourClassCount; ++i)
        classes[static_cast<size_t>(i)] = ParseTextAttributes(classColours[i]);
    return classes;
}

void ResetSettings() {
    // A fresh record runs all member initialisers, so the font and class tables are parsed again
    // too, and options read earlier are lost.
    appSettings = AppSettings{};
}

}  // namespace pavlor
