// The tokenizer of option text: the command line, settings files and "@" indirection files.
// Every error ends the program through FatalArgumentError.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "settings/option_table.h"

namespace pavlor {

// Where option text comes from, one character at a time; '\0' at the end.
class OptionSource {
  public:
    explicit OptionSource(std::string_view text) : text_(text) {}
    // A file read as text: a carriage return before a line feed is dropped.
    explicit OptionSource(std::istream& file) : file_(&file) {}
    char Next();

  private:
    std::string_view text_;
    size_t pos_ = 0;
    std::istream* file_ = nullptr;
};

// Applies every option of the source to appSettings, in order.
void ParseOptions(OptionSource& source);
void ParseOptions(std::string_view text);

struct OptionsFileResult {
    bool found = false;
    std::string fullPath;
};

// Parses the file of that name in directory (an absolute name is used as it is).
OptionsFileResult ReadOptionsFile(std::string_view name, const std::string& directory);
// The same in programDirectory.
OptionsFileResult ReadOptionsFile(std::string_view name);

// Converts value by the row's type and stores it in appSettings.
void StoreOptionValue(const OptionRow& row, std::string_view value);

}  // namespace pavlor
