// The option table: one row per name an option can be given by. It drives the parser of the
// command line and of option files, and the writer of the settings file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "settings/app_settings.h"

namespace pavlor {

enum OptionType {
    OptText = 0,
    OptInteger,
    OptReal,
    OptBoolean,
    OptSetTrue,
    OptSetFalse,
    OptNone,
    OptColour,
    OptTextAttributes,
    OptFileName,
    OptBoardSize,
    OptFont,
    OptSerialSettings,
    OptSettingsFile
};

// The sound of a text class (soundShout ... soundSeek).
struct ClassSound {
    ColourClass textClass;
    bool operator==(const ClassSound&) const = default;
};

using NoTargetType = std::monostate;
inline constexpr NoTargetType NoTarget{};

using OptionTarget = std::variant<NoTargetType, std::string AppSettings::*, int AppSettings::*,
                                  float AppSettings::*, bool AppSettings::*, Colour AppSettings::*,
                                  SerialSettings AppSettings::*, FontKind, ColourClass, ClassSound>;

struct OptionRow {
    std::string_view name;
    OptionType type;
    OptionTarget target;
    bool saved;
};

// The searched rows in table order. Row 0 takes the first positional argument, row 1 (no name,
// type none) refuses a second one.
std::span<const OptionRow> OptionTable();
// The row behind "@file": settings-file type, no target.
const OptionRow& IndirectionRow();
// The row of that exact (case-sensitive) name, or null.
const OptionRow* FindOption(std::string_view name);

// The text field a row stores into (text, file-name and settings-file rows), or null.
std::string* TextField(const OptionRow& row, AppSettings& settings);
const std::string* TextField(const OptionRow& row, const AppSettings& settings);

}  // namespace pavlor
