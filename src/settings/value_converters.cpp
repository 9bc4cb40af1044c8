/*
 * Converts option values between text and typed settings: colours, text attributes, fonts, board
 * sizes and serial settings. Words are looked up without regard to case, and the index found
 * becomes the stored value or the basis for it. An unreadable colour is shown as an error and
 * becomes 0, while bad font, board size and serial text goes to FatalArgumentError.
 * FontDescription writes the form that ParseFontSpec reads.
 */
#include "settings/value_converters.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "frontend/services.h"

namespace pavlor {

namespace {

// Each part keeps only its low eight bits, so a decimal 300 ends up as 44.
Colour Rgb(int red, int green, int blue) {
    return static_cast<Colour>(((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

template <size_t N>
std::optional<int> IndexNoCase(const std::array<std::string_view, N>& names,
                               std::string_view word) {
    for (size_t i = 0; i < N; ++i) {
        if (SameNoCase(names[i], word)) return static_cast<int>(i);
    }
    return std::nullopt;
}

// The serial text's fields: a number, then words separated by runs of commas and blanks.
class SerialFieldReader {
  public:
    explicit SerialFieldReader(std::string_view text) : text_(text) {}

    bool Number(int& value) {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        // strtol needs a terminated string, which a view does not promise, so up to 32 characters
        // are copied. The end pointer then tells how far to advance pos_.
        std::string digits(text_.substr(pos_, 32));
        char* end = nullptr;
        long parsed = std::strtol(digits.c_str(), &end, 10);
        if (end == digits.c_str()) return false;
        pos_ += static_cast<size_t>(end - digits.c_str());
        value = static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
        return true;
    }

    // At least one separator must come before the word, so "9600x" fails after the number. Runs
    // collapse, so "9600,,8" yields "8" and not an empty field. The word is a view into the
    // reader's text.
    bool Word(std::string_view& word) {
        size_t start = pos_;
        while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
        if (pos_ == start) return false;
        start = pos_;
        while (pos_ < text_.size() && !IsSeparator(text_[pos_])) ++pos_;
        word = text_.substr(start, pos_ - start);
        return pos_ > start;
    }

  private:
    static bool IsSeparator(char c) { return c == ',' || c == ' '; }
    std::string_view text_;
    size_t pos_ = 0;
};

// At most one flag ends up set; index 0 clears all three.
void SetFlowControl(int flow, SerialSettings& settings) {
    settings.outXonXoff = flow == 1;
    settings.outCts = flow == 2;
    settings.outDsr = flow == 3;
}

void SerialError(std::string_view text) {
    FatalArgumentError("Can't parse com port settings", text);
}

}  // namespace

Colour ParseColour(std::string_view text) {
    std::string copy(text);
    unsigned red = 0, green = 0, blue = 0;
    // All three parts must convert: "#ff8000" gives 255, 128 and 0.
    if (std::sscanf(copy.c_str(), "#%2x%2x%2x", &red, &green, &blue) == 3) {
        return Rgb(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
    }
    int r = 0, g = 0, b = 0;
    // The skipped run must hold at least one non-digit, so "255,128,0" is accepted but "255128000"
    // is not.
    if (std::sscanf(copy.c_str(), "%3d%*[^0-9]%3d%*[^0-9]%3d", &r, &g, &b) == 3) {
        return Rgb(r, g, b);
    }
    ShowError("Can't parse color name " + copy, 0);
    return 0;
}

TextClass ParseTextAttributes(std::string_view text) {
    TextClass result;
    size_t i = 0;
    // Letters are read up to the first "#" or digit, and the rest is the colour. For "bi #ff0000"
    // the blank is ignored and ParseColour gets "#ff0000". With neither mark present it gets empty
    // text and reports an error.
    for (; i < text.size() && text[i] != '#' && !IsDigit(text[i]); ++i) {
        switch (text[i]) {
            case 'b':
                result.effects |= EffectBold;
                break;
            case 'i':
                result.effects |= EffectItalic;
                break;
            case 'u':
                result.effects |= EffectUnderline;
                break;
            case 's':
                result.effects |= EffectStrikeout;
                break;
            default:
                break;
        }
    }
    result.colour = ParseColour(text.substr(i));
    return result;
}

FontSpec ParseFontSpec(std::string_view text) {
    constexpr size_t maxFaceName = 31;
    FontSpec font;
    std::string_view face, rest;
    size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        face = text.substr(0, colon);
        rest = text.substr(colon + 1);
    } else {
        // Without a colon the first digit starts the size, so "Arial 10b" splits into "Arial " and
        // "10b", and the blank is trimmed below. A face name with a digit in it therefore needs
        // the colon form.
        size_t digit = text.find_first_of("0123456789");
        face = text.substr(0, digit);
        if (digit != std::string_view::npos) rest = text.substr(digit);
    }
    if (face.size() > maxFaceName) {
        FatalArgumentError("Font name too long:", text);
        return font;
    }
    if (colon == std::string_view::npos) {
        while (!face.empty() && face.back() == ' ') face.remove_suffix(1);
    }
    if (rest.empty()) {
        FatalArgumentError("Font point size missing:", text);
        return font;
    }
    font.faceName = face;
    // strtof stops at the first character that can't belong to the number, so "10.5 bi" gives 10.5
    // and the style letters are searched for separately.
    font.pointSize = std::strtof(std::string(rest).c_str(), nullptr);
    font.bold = rest.find('b') != std::string_view::npos;
    font.italic = rest.find('i') != std::string_view::npos;
    font.underline = rest.find('u') != std::string_view::npos;
    font.strikeout = rest.find('s') != std::string_view::npos;
    return font;
}

int BoardSizeFromName(std::string_view text) {
    // The index is also the one the settings writer uses for BoardSizeNames, so the order of that
    // table carries meaning.
    if (auto index = IndexNoCase(BoardSizeNames, text)) return *index;
    FatalArgumentError("Unrecognized board size value", text);
    return -1;
}

void ParseSerialSettings(std::string_view text, SerialSettings& settings) {
    SerialFieldReader reader(text);
    int baud = 0;
    std::string_view words[4];
    bool complete = reader.Number(baud);
    // After the first missing field the && stops further reads, so complete stays false.
    for (std::string_view& word : words) complete = complete && reader.Word(word);
    if (!complete) return SerialError(text);
    auto dataBits = IndexNoCase(DataBitsNames, words[0]);
    auto parity = IndexNoCase(ParityNames, words[1]);
    auto stopBits = IndexNoCase(StopBitsNames, words[2]);
    auto flow = IndexNoCase(FlowControlNames, words[3]);
    // Nothing is stored until every word is known, so bad text leaves settings unchanged.
    if (!dataBits || !parity || !stopBits || !flow) return SerialError(text);
    settings.baudRate = baud;
    // The table of names starts at five data bits: index 3 is stored as 8, the number the settings
    // writer prints.
    settings.dataBits = 5 + *dataBits;
    settings.parity = *parity;
    settings.stopBits = *stopBits;
    SetFlowControl(*flow, settings);
}

std::string FontDescription(const FontSpec& font) {
    char points[32];
    std::snprintf(points, sizeof points, "%g", static_cast<double>(font.pointSize));
    std::string styles;
    if (font.bold) styles += 'b';
    if (font.italic) styles += 'i';
    if (font.underline) styles += 'u';
    if (font.strikeout) styles += 's';
    // The colon is written every time, so a face name with digits is read back whole. Courier New
    // at 10.5 points in bold italic gives "Courier New:10.5 bi".
    return font.faceName + ":" + points + (styles.empty() ? "" : " ") + styles;
}

int FontPixelHeight(const FontSpec& font, int verticalDotsPerInch) {
    // A point is 1/72 inch: 10 points at 96 dots per inch is 13.33, rounded to 13.
    return static_cast<int>(std::lround(font.pointSize * verticalDotsPerInch / 72.0));
}

int FontWeight(const FontSpec& font) {
    return font.bold ? 700 : 400;
}

}  // namespace pavlor
