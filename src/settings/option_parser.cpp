/*
 * Turns option text, typed or read from a file, into values stored in appSettings. OptionSource
 * hands out one character at a time, Tokenizer picks an OptionRow for each word and reads the
 * value its type calls for, and StoreOptionValue converts and stores it. A row naming an options
 * file leads to ReadOptionsFile, which runs a new Tokenizer over that file before the outer one
 * goes on. Options therefore take effect in reading order, and a later one overrides an earlier
 * one for the same field.
 */
#include "settings/option_parser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/services.h"
#include "settings/value_converters.h"

namespace pavlor {

namespace {

namespace fs = std::filesystem;

// A file that names itself would otherwise recurse until the stack runs out.
constexpr int maxFileNesting = 16;
// Counts the option files being read at this moment, each inside the one before.
int fileNesting = 0;

// The destructor lowers the count on every way out, exceptions included; copying is barred because
// a copy would lower it twice.
struct NestingGuard {
    NestingGuard() { ++fileNesting; }
    ~NestingGuard() { --fileNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

bool EndsName(char c) {
    return c == '=' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\0';
}

// Unlike a name, a plain value may contain '=' and ':', so "a:b=c" stays whole.
bool EndsPlainValue(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\0';
}

class Tokenizer {
  public:
    // Reads one character ahead: from here on ch_ is the next character not yet consumed, and the
    // reading methods rely on that.
    explicit Tokenizer(OptionSource& source) : source_(source) { ch_ = source_.Next(); }

    void Run() {
        while (!failed_) {
            while (ch_ == ' ' || ch_ == '\t' || ch_ == '\n') Advance();
            if (ch_ == '\0') return;
            if (ch_ == ';') {
                SkipComment();
                continue;
            }
            const OptionRow* row = SelectRow();
            // A null row means that Fail has set failed_, which ends the loop.
            if (row) Apply(*row);
        }
    }

  private:
    void Advance() { ch_ = source_.Next(); }

    void SkipComment() {
        while (ch_ != '\n' && ch_ != '\0') Advance();
    }

    // The flag stops this Tokenizer even if FatalArgumentError returns; an outer Tokenizer has its
    // own flag.
    void Fail(std::string_view message, std::string_view argument) {
        failed_ = true;
        FatalArgumentError(message, argument);
    }

    const OptionRow* SelectRow() {
        if (ch_ == '/' || ch_ == '-') return NamedRow();
        if (ch_ == '@') {
            Advance();
            // The file name after '@' is read as the row's value; name_ serves the error messages.
            name_ = "@";
            return &IndirectionRow();
        }
        auto table = OptionTable();
        // The first bare word goes to row 0, the second and all later ones to row 1, so these two
        // rows must stay at the head of the table.
        const OptionRow& row = table[std::min<size_t>(positional_++, 1)];
        name_ = row.name;
        return &row;
    }

    const OptionRow* NamedRow() {
        name_.clear();
        while (!EndsName(ch_)) {
            name_ += ch_;
            Advance();
        }
        // name_ holds at least the leading '/' or '-', so substr(1) is valid even for a lone dash.
        const OptionRow* row = FindOption(std::string_view(name_).substr(1));
        if (!row) Fail("Unrecognized argument", name_);
        return row;
    }

    void Apply(const OptionRow& row) {
        // These types consume no value, so a word after them starts a new option.
        if (row.type == OptSetTrue || row.type == OptSetFalse) {
            StoreOptionValue(row, "");
            return;
        }
        std::string value;
        // Escapes are off for file names, or a path like "C:\new" would get a line end in place of
        // "\n".
        if (ReadValue(row.type != OptFileName && row.type != OptSettingsFile, value)) {
            StoreOptionValue(row, value);
        }
    }

    bool ReadValue(bool escapes, std::string& value) {
        while (ch_ == ' ' || ch_ == '\t' || ch_ == '=' || ch_ == ':') Advance();
        // The value must start on the option's own line; an empty one has to be written as a pair
        // of quotes or braces.
        if (ch_ == '\n' || ch_ == '\0') {
            Fail("No value provided for argument", name_);
            return false;
        }
        if (ch_ == '"' || ch_ == '\'') return ReadQuoted(escapes, value);
        if (ch_ == '{') return ReadBraced(value);
        while (!EndsPlainValue(ch_)) {
            value += ch_;
            Advance();
        }
        return true;
    }

    bool ReadQuoted(bool escapes, std::string& value) {
        char quote = ch_;
        Advance();
        // Line ends are kept as part of the value, and the end of the input closes an open quote.
        while (ch_ != quote && ch_ != '\0') {
            if (ch_ == '\\' && escapes) {
                if (!ReadEscape(value)) return false;
                continue;
            }
            value += ch_;
            Advance();
        }
        if (ch_ == quote) Advance();
        return true;
    }

    // At the backslash; leaves ch_ on the character after the escape.
    bool ReadEscape(std::string& value) {
        Advance();
        if (ch_ == '\0') {
            Fail("Incomplete \\ escape in value for", name_);
            return false;
        }
        if (IsOctal(ch_)) {
            int code = 0;
            // Takes at most three octal digits: \101 gives 64 + 0 + 1 = 65, the letter A, and \18
            // gives code 1 followed by a plain 8.
            for (int digits = 0; digits < 3 && IsOctal(ch_); ++digits, Advance()) {
                code = code * 8 + (ch_ - '0');
            }
            value += static_cast<char>(code & 0xFF);
            return true;
        }
        value += EscapedChar(ch_);
        Advance();
        return true;
    }

    static char EscapedChar(char c) {
        switch (c) {
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return c;
        }
    }

    // Backslashes and quotes are literal here and braces do not nest: the first '}' ends the
    // value.
    bool ReadBraced(std::string& value) {
        Advance();
        while (ch_ != '}' && ch_ != '\0') {
            value += ch_;
            Advance();
        }
        if (ch_ == '}') Advance();
        return true;
    }

    OptionSource& source_;
    char ch_ = '\0';
    size_t positional_ = 0;
    std::string name_;
    bool failed_ = false;
};

// Reads the number at the front, so "12abc" gives 12 and a text without one gives 0. The copy
// supplies the terminating zero strtol needs, and the clamp matters where long is wider than int.
int LeadingInteger(std::string_view text) {
    std::string copy(text.substr(0, 64));
    long value = std::strtol(copy.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float LeadingReal(std::string_view text) {
    return std::strtof(std::string(text.substr(0, 64)).c_str(), nullptr);
}

// The first letter alone decides, in either case; any other value is reported and leaves the field
// as it was.
void StoreBoolean(bool& field, std::string_view value) {
    char first = value.empty() ? '\0' : value[0];
    if (first == 't' || first == 'T') {
        field = true;
    } else if (first == 'f' || first == 'F') {
        field = false;
    } else {
        FatalArgumentError("Unrecognized boolean argument value", value);
    }
}

void StoreFont(FontKind kind, std::string_view value) {
    FontSpec font = ParseFontSpec(value);
    int size = appSettings.boardSize;
    if (size >= 0 && size < BoardSizeCount) {
        appSettings.fonts[static_cast<size_t>(size)][kind] = font;
        return;
    }
    // No size chosen yet: the size finally chosen must get it, whichever it is.
    for (auto& fonts : appSettings.fonts) fonts[kind] = font;
}

// Copies two members instead of the whole entry, which keeps a sound set by its own option.
void StoreTextAttributes(ColourClass textClass, std::string_view value) {
    TextClass parsed = ParseTextAttributes(value);
    TextClass& entry = appSettings.textClasses[textClass];
    entry.colour = parsed.colour;
    entry.effects = parsed.effects;
}

void ApplyOptionsFile(const OptionRow& row, std::string_view value) {
    OptionsFileResult result = ReadOptionsFile(value);
    std::string* field = TextField(row, appSettings);
    // Stored after the file has been read, so the full path wins over a value the file itself gave
    // this field.
    if (result.found && field) *field = result.fullPath;
    // A missing file is an error only for a row without a text field, as the row then asks for
    // nothing but the reading.
    if (!result.found && !field) FatalArgumentError("Failed to open indirection file", value);
}

// The row's type and the member pointer in its target must agree; std::get throws on a mismatch.
template <typename T>
T& Field(const OptionRow& row) {
    return appSettings.*std::get<T AppSettings::*>(row.target);
}

}  // namespace

char OptionSource::Next() {
    if (!file_) return pos_ < text_.size() ? text_[pos_++] : '\0';
    int c = file_->get();
    // A carriage return before a line feed is dropped, so both line-end styles read alike; a lone
    // one is passed on.
    if (c == '\r' && file_->peek() == '\n') c = file_->get();
    return c == std::char_traits<char>::eof() ? '\0' : static_cast<char>(c);
}

void ParseOptions(OptionSource& source) {
    Tokenizer(source).Run();
}

void ParseOptions(std::string_view text) {
    OptionSource source(text);
    ParseOptions(source);
}

OptionsFileResult ReadOptionsFile(std::string_view name, const std::string& directory) {
    OptionsFileResult result;
    std::error_code error;
    // An absolute name replaces the directory: "/opt/p" with "a.ini" gives "/opt/p/a.ini", but
    // "/etc/a.ini" stays itself.
    fs::path path = fs::absolute(fs::path(directory) / fs::path(name), error);
    if (error) path = fs::path(directory) / fs::path(name);
    result.fullPath = path.string();
    // Checked first because some systems let a stream open a directory.
    if (fs::is_directory(path, error)) return result;
    std::ifstream file(path, std::ios::binary);
    if (!file) return result;
    // Set before the depth check, so a file nested too deeply is not reported as missing as well.
    result.found = true;
    if (fileNesting >= maxFileNesting) {
        FatalArgumentError("Option files nested too deeply at", result.fullPath);
        return result;
    }
    NestingGuard guard;
    OptionSource source(file);
    ParseOptions(source);
    return result;
}

OptionsFileResult ReadOptionsFile(std::string_view name) {
    return ReadOptionsFile(name, programDirectory);
}

// OptText and OptFileName are stored alike; they differ only in how the Tokenizer treats
// backslashes.
void StoreOptionValue(const OptionRow& row, std::string_view value) {
    switch (row.type) {
        case OptText:
        case OptFileName:
            if (std::string* field = TextField(row, appSettings)) *field = value;
            break;
        case OptInteger:
            Field<int>(row) = LeadingInteger(value);
            break;
        case OptReal:
            Field<float>(row) = LeadingReal(value);
            break;
        case OptBoolean:
            StoreBoolean(Field<bool>(row), value);
            break;
        case OptSetTrue:
            Field<bool>(row) = true;
            break;
        case OptSetFalse:
            Field<bool>(row) = false;
            break;
        case OptNone:
            FatalArgumentError("Unrecognized argument", value);
            break;
        case OptColour:
            Field<Colour>(row) = ParseColour(value);
            break;
        case OptTextAttributes:
            StoreTextAttributes(std::get<ColourClass>(row.target), value);
            break;
        case OptBoardSize:
            // Takes effect at once, so font options after this one go to the new size.
            Field<int>(row) = BoardSizeFromName(value);
            break;
        case OptFont:
            StoreFont(std::get<FontKind>(row.target), value);
            break;
        case OptSerialSettings:
            ParseSerialSettings(value, Field<SerialSettings>(row));
            break;
        case OptSettingsFile:
            ApplyOptionsFile(row, value);
            break;
    }
}

}  // namespace pavlor
