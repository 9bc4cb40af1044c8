// The emote forms of a shout: "i acclaims:" and so on.
#pragma once

namespace pavlor {

inline constexpr int EmoteCount = 372;
extern const char* const emoteForms[EmoteCount];

}  // namespace pavlor
