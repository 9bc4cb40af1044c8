// The command line as one option text, from the arguments the shell split.
#pragma once

#include <string>

namespace pavlor {

// Joins argv[1..] with blanks. The shell has already taken the user's quotes away, so an
// argument holding blanks is given back as one value: "/name=value with blanks" becomes
// "/name={value with blanks}", a bare "value with blanks" becomes "{value with blanks}" (quotes
// when the value holds a "}"); an empty argument becomes an empty quoted value.
std::string CommandLineFromArguments(int argc, const char* const* argv);

}  // namespace pavlor
