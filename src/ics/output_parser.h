// The parser of everything the chess server sends.
#pragma once

namespace pavlor {

struct InputWatch;

// icsInput's consumer.
void IcsOutputParser(InputWatch* source, void* userData, char* data, int count, int error);

}  // namespace pavlor
