// From a font entry to the platform font a front end creates.
#include "settings/value_converters.h"
#include "settings_test_support.h"

namespace pavlor::test {
namespace {

// Takes a font entry such as "Arial:9.0 b" through the parser and on to the two numbers checked
// here, the pixel height and the weight.
class FontMetrics : public SettingsTest {};

TEST_F(FontMetrics, PixelHeightIsRoundedAtTheScreenResolution) {
    struct Case {
        const char* description;
        int dpi, pixels, weight;
    };
    // Height is points * dpi / 72, rounded: 10 points at 96 dpi give 13.33, so 13. Bold weighs
    // 700, anything else 400, italic included.
    for (const Case& c : {Case{"Arial:9.0 b", 96, 12, 700}, Case{"Arial:10", 96, 13, 400},
                          Case{"Arial:7.5 i", 96, 10, 400}, Case{"Courier New:8", 120, 13, 400},
                          Case{"Small Fonts:4.0", 72, 4, 400}}) {
        FontSpec font = ParseFontSpec(c.description);
        EXPECT_EQ(FontPixelHeight(font, c.dpi), c.pixels) << c.description;
        EXPECT_EQ(FontWeight(font), c.weight) << c.description;
    }
}

TEST_F(FontMetrics, DescriptionReadsBackAsTheSameEntry) {
    // The flags are bold, italic, underline and strikeout in that order; italic is off, so the
    // letters are "bus".
    FontSpec font{"DejaVu Sans Mono", 10.5f, true, false, true, true};
    EXPECT_EQ(FontDescription(font), "DejaVu Sans Mono:10.5 bus");
    EXPECT_EQ(ParseFontSpec(FontDescription(font)), font);
}

}  // namespace
}  // namespace pavlor::test
