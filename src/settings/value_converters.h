// Converters from option value texts to settings values; the option dialogs use them too.
// Bad values end the program through FatalArgumentError, except a bad colour.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace pavlor {

inline constexpr std::array<std::string_view, BoardSizeCount> BoardSizeNames = {
    "tiny",     "teeny",  "dinky", "petite", "slim", "small", "mediocre", "middling", "average",
    "moderate", "medium", "bulky", "large",  "big",  "huge",  "giant",    "colossal", "titanic"};

inline constexpr std::array<std::string_view, 4> DataBitsNames = {"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 5> ParityNames = {"None", "Odd", "Even", "Mark",
                                                                "Space"};
inline constexpr std::array<std::string_view, 3> StopBitsNames = {"1", "1.5", "2"};
inline constexpr std::array<std::string_view, 4> FlowControlNames = {"None", "Xoff/Xon", "CTS",
                                                                     "DSR"};

// "#rrggbb" or three decimal numbers; anything else shows an error and gives black.
Colour ParseColour(std::string_view text);
// Effect letters ("b", "i", "u", "s") then a colour; the sound is left empty.
TextClass ParseTextAttributes(std::string_view text);
// "Face:points style" or "Face points style".
FontSpec ParseFontSpec(std::string_view text);
// The index of a size name (any letter case); -1 after the fatal error.
int BoardSizeFromName(std::string_view text);
// "baud,data,parity,stop,flow"; changes only the fields the text names.
void ParseSerialSettings(std::string_view text, SerialSettings& settings);

// The description ParseFontSpec reads back: "Face:points" and the style letters after a blank.
std::string FontDescription(const FontSpec& font);
// The platform font: height in pixels on a screen of that vertical resolution, and weight.
int FontPixelHeight(const FontSpec& font, int verticalDotsPerInch);
int FontWeight(const FontSpec& font);

}  // namespace pavlor
