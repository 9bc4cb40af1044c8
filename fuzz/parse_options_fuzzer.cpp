// The option tokenizer over a settings file of arbitrary bytes (or, by the first byte, over a
// command line), then the settings file written from what was read, read back once more.
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "settings/app_settings.h"
#include "settings/option_parser.h"
#include "settings/settings_file.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::Input input(data, size);
    bool asFile = !(input.Byte() & 1);
    std::string text(input.Rest());
    bool parsed = false;
    fuzz::RunGuarded([&] {
        if (asFile) {
            std::istringstream file(text);
            OptionSource source(file);
            ParseOptions(source);
        } else {
            ParseOptions(text);
        }
        parsed = true;
    });
    if (parsed) {
        std::string written = SettingsFileText(appSettings);
        fuzz::RunGuarded([&] { ParseOptions(written); });
    }
    return 0;
}
