/*
 * Turns appSettings into option text and puts that text on disk. WriteSettingsFile resolves the
 * path, creates its directory, copies the live window geometry into appSettings, then passes the
 * output of SettingsFileText to ReplaceFileContents. SettingsFileText walks the option table, and
 * RowWriter picks the written form by row type, with helpers that choose the quoting. The geometry
 * has to be taken before the text is built, because the text comes from the settings alone.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "settings/option_table.h"
#include "settings/settings_location.h"
#include "settings/value_converters.h"

namespace pavlor {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view header =
    ";\n"
    "; Pavlor 4.2.3 Save Settings file\n"
    ";\n"
    "; You can edit the values of options that are already set in this file,\n"
    "; but if you add other options, the next Save Settings will not save them.\n"
    "; Use a shortcut, an @indirection file, or a .bat file instead.\n"
    ";\n";

// Extra height of the analysis window's coach pane, saved even while the pane is hidden.
constexpr int coachPaneHeight = 95;

bool Has(std::string_view text, char c) {
    return text.find(c) != text.npos;
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8000 gives "#ff8000".
// Seven characters and the terminator fill the buffer exactly.
std::string Hex(Colour colour) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", (colour >> 16) & 0xFF,
                  (colour >> 8) & 0xFF, colour & 0xFF);
    return buffer;
}

// Six significant digits hide the binary tail of a float: 0.1f widened to double still prints as
// "0.1".
std::string Real(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '\n':
            // A newline goes out as itself, so a quoted value can span several lines of the file.
            out += '\n';
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    // The cast matters where char is signed: bytes above 127 would be negative, count as below 32
    // and be escaped. Padding to three octal digits keeps a following digit apart under the C
    // rule, so byte 1 followed by "2" gives \0012.
    if (static_cast<unsigned char>(c) < 32) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned char>(c));
        out += buffer;
        return;
    }
    out += c;
}

// The brace form keeps the text as it is, so it is used only where reading back gives the same
// text: no "}", and no carriage return or NUL, which a text-mode read would change.
bool BraceFormKeeps(std::string_view value) {
    return !Has(value, '}') && !Has(value, '\r') && !Has(value, '\0');
}

std::string TextValue(std::string_view value) {
    // Braces spare the escapes: C:\games becomes {C:\games}. A value such as a\b} can't use them
    // and goes out in quotes as "a\\b}".
    if ((Has(value, '\\') || Has(value, '\n')) && BraceFormKeeps(value)) {
        return "{" + std::string(value) + "}";
    }
    std::string out = "\"";
    for (char c : value) AppendEscaped(out, c);
    return out + "\"";
}

// File names are read back without escapes: the value must not hold its own quote.
bool FileNameValue(std::string_view value, std::string& out) {
    // The first delimiter that the value does not contain wins, so say "hi" is wrapped in single
    // quotes. Only a value holding a double quote, a single quote and a closing brace fails, and
    // out is then left untouched.
    if (!Has(value, '"')) {
        out = "\"" + std::string(value) + "\"";
    } else if (!Has(value, '\'')) {
        out = "'" + std::string(value) + "'";
    } else if (!Has(value, '}')) {
        out = "{" + std::string(value) + "}";
    } else {
        return false;  // cannot be read back; leave the option out rather than spoil the file
    }
    return true;
}

std::string Effects(int effects) {
    std::string letters;
    if (effects & EffectBold) letters += 'b';
    if (effects & EffectItalic) letters += 'i';
    if (effects & EffectUnderline) letters += 'u';
    if (effects & EffectStrikeout) letters += 's';
    return letters;
}

template <size_t N>
std::string_view NameOr(const std::array<std::string_view, N>& names, int index) {
    // An index outside the table yields a placeholder instead of a read past the array.
    return index >= 0 && static_cast<size_t>(index) < N ? names[static_cast<size_t>(index)] : "??";
}

// The fields go out in the order ParseSerialSettings reads them: baud rate, data bits, parity,
// stop bits, flow control. If several flow flags are set, only the first in the order Xon/Xoff,
// CTS, DSR is written.
std::string SerialText(const SerialSettings& serial) {
    std::string_view flow = serial.outXonXoff ? "Xoff/Xon"
                            : serial.outCts   ? "CTS"
                            : serial.outDsr   ? "DSR"
                                              : "None";
    return std::to_string(serial.baudRate) + "," + std::to_string(serial.dataBits) + "," +
           std::string(NameOr(ParityNames, serial.parity)) + "," +
           std::string(NameOr(StopBitsNames, serial.stopBits)) + "," + std::string(flow);
}

template <typename T>
const T& Field(const OptionRow& row, const AppSettings& settings) {
    // std::get throws std::bad_variant_access when the target holds another alternative, so a
    // table row's type and target must agree.
    return settings.*std::get<T AppSettings::*>(row.target);
}

// Keeps references to the settings and the output string, so both must outlive the writer. One row
// can append no line, one line or, for fonts, a line per board size.
class RowWriter {
  public:
    RowWriter(const AppSettings& settings, std::string& out) : settings_(settings), out_(out) {}

    void Write(const OptionRow& row) {
        switch (row.type) {
            case OptText:
                return Line(row, TextValue(*TextField(row, settings_)));
            case OptInteger:
                return Line(row, std::to_string(Field<int>(row, settings_)));
            case OptReal:
                return Line(row, Real(Field<float>(row, settings_)));
            case OptBoolean:
                return Line(row, Field<bool>(row, settings_) ? "true" : "false");
            case OptSetTrue:
                // A flag has no value, so its bare name is written only when the field already has
                // the state that the flag sets. In the other state the row leaves no trace in the
                // file.
                return Flag(row, Field<bool>(row, settings_));
            case OptSetFalse:
                return Flag(row, !Field<bool>(row, settings_));
            case OptColour:
                return Line(row, Hex(Field<Colour>(row, settings_)));
            case OptTextAttributes:
                return Attributes(row);
            case OptFileName:
                return FileName(row);
            case OptBoardSize:
                return BoardSize(row);
            case OptFont:
                return Fonts(row);
            case OptSerialSettings:
                // The row's target is not consulted here: a serial row writes comPortSettings
                // whatever it points to.
                return Line(row, SerialText(settings_.comPortSettings));
            case OptNone:
            case OptSettingsFile:
                return;
        }
    }

  private:
    // The value must arrive already quoted or escaped, since it is appended unchanged.
    void Line(const OptionRow& row, std::string_view value) {
        out_ += "/";
        out_ += row.name;
        out_ += "=";
        out_ += value;
        out_ += "\n";
    }

    void Flag(const OptionRow& row, bool write) {
        if (write) out_ += "/" + std::string(row.name) + "\n";
    }

    void Attributes(const OptionRow& row) {
        const TextClass& entry = settings_.textClasses[std::get<ColourClass>(row.target)];
        std::string effects = Effects(entry.effects);
        // The blank appears only between effect letters and colour: bold and italic in 0xFF0000
        // give "bi #ff0000", no effects give "#ff0000".
        Line(row, "\"" + effects + (effects.empty() ? "" : " ") + Hex(entry.colour) + "\"");
    }

    void FileName(const OptionRow& row) {
        std::string value;
        if (FileNameValue(*TextField(row, settings_), value)) Line(row, value);
    }

    // With no size chosen there is none to restore, and no name to write.
    void BoardSize(const OptionRow& row) {
        int size = settings_.boardSize;
        if (size >= 0 && size < BoardSizeCount)
            Line(row, BoardSizeNames[static_cast<size_t>(size)]);
    }

    void Fonts(const OptionRow& row) {
        FontKind kind = std::get<FontKind>(row.target);
        // Fonts are stored per board size and kind, so each line starts with a /size option naming
        // the size its description belongs to.
        for (size_t size = 0; size < BoardSizeNames.size(); ++size) {
            out_ += "/size=" + std::string(BoardSizeNames[size]) + " ";
            Line(row, "\"" + FontDescription(settings_.fonts[size][kind]) + "\"");
        }
    }

    const AppSettings& settings_;
    std::string& out_;
};

// A window that does not exist leaves the stored geometry as it was, so its last known place
// survives the save. Null width and height mean that only the position is kept, as for the main
// window.
void TakeWindow(const WindowPlacement& window, int& x, int& y, int* width, int* height) {
    if (!window.exists) return;
    x = window.rect.left;
    y = window.rect.top;
    if (width) *width = window.rect.Width();
    if (height) *height = window.rect.Height();
}

// Keeps the old file's permissions; a new file gets the usual ones.
void CopyMode(int fd, const std::string& path) {
    struct stat old {};
    // mkstemp creates its file readable and writable by the owner alone, so without this step a
    // replaced file would lose its wider permissions. The mask drops the file type bits and keeps
    // the permission, set-id and sticky bits.
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
}

// Returns 0 or an errno value. A write may take only part of the data, so the loop drops what was
// taken and goes on; an interrupted call is retried, and a result of zero becomes EIO so that the
// loop can't spin.
int WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    // The data is flushed before the caller renames the file, so that a crash is not likely to
    // leave the final name on unwritten contents.
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Symbolic links are followed first, because a rename onto a link would replace the link and not
// the file behind it. A path that can't be resolved, such as a file not yet created, is used as
// given.
std::string RealTarget(const std::string& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    return error ? path : target.string();
}

}  // namespace

std::string SettingsFileText(const AppSettings& settings) {
    std::string out(header);
    RowWriter writer(settings, out);
    for (const OptionRow& row : OptionTable()) {
        if (row.saved) writer.Write(row);
    }
    return out;
}

void TakeWindowPlacements(const WindowPlacements& placements, AppSettings& settings) {
    AppSettings& s = settings;
    TakeWindow(placements.main, s.x, s.y, nullptr, nullptr);
    TakeWindow(placements.ics, s.icsX, s.icsY, &s.icsW, &s.icsH);
    TakeWindow(placements.analysis, s.analysisX, s.analysisY, &s.analysisW, &s.analysisH);
    // While the pane is hidden the window is shorter, so a height of 300 is stored as 395. The
    // exists test is needed: without a window the height is not refreshed above, and each save
    // would add another 95.
    if (placements.analysis.exists && placements.coachPaneHidden) s.analysisH += coachPaneHeight;
    TakeWindow(placements.comment, s.commentX, s.commentY, &s.commentW, &s.commentH);
    TakeWindow(placements.history, s.historyX, s.historyY, &s.historyW, &s.historyH);
    TakeWindow(placements.tags, s.tagsX, s.tagsY, &s.tagsW, &s.tagsH);
    TakeWindow(placements.gameList, s.gameListX, s.gameListY, &s.gameListW, &s.gameListH);
    // Unlike the geometry, this is set even when the window does not exist, and becomes false
    // then.
    s.historyUp = placements.history.exists && placements.history.shown;
}

int ReplaceFileContents(const std::string& path, std::string_view contents) {
    std::string target = RealTarget(path);
    // Only a regular file is replaced; a device or pipe is written as it is (renaming over it
    // would put a plain file in its place).
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0) return errno;
        int error = WriteAll(fd, contents);
        // A device need not support fsync; only a failed write counts there.
        if (error == EINVAL || error == EROFS) error = 0;
        if (::close(fd) != 0 && error == 0) error = errno;
        return error;
    }
    // The temporary shares the target's directory because rename can't cross file systems. mkstemp
    // overwrites the six X characters in place, so it needs the string's own writable buffer.
    std::string temporary = target + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno;
    CopyMode(fd, target);
    int error = WriteAll(fd, contents);
    // close can be the first call to report a delayed write error, so its failure counts unless an
    // earlier error is already held. The rename runs only while error is still 0.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

void WriteSettingsFile(const std::string& fileName) {
    FrontEnd& frontEnd = TheFrontEnd();
    if (!frontEnd.HasMainWindow()) return;
    std::string path = SettingsFilePath(fileName);
    std::error_code ignored;
    // The error can be ignored here: if the directory is still missing, creating the temporary
    // file fails and that error is shown below.
    fs::create_directories(fs::path(path).parent_path(), ignored);
    TakeWindowPlacements(frontEnd.CurrentWindowPlacements(), appSettings);
    int error = ReplaceFileContents(path, SettingsFileText(appSettings));
    if (error != 0) ShowError(path, error);
}

}  // namespace pavlor
