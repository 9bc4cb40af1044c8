/*
 * Defines the settings globals; constructing the record fills in its built-in defaults.
 */
#include "settings/app_settings.h"

namespace pavlor {

AppSettings appSettings;
std::string programDirectory;

}  // namespace pavlor
