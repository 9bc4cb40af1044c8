// Texts for socket and resolver codes that the system's strerror does not know.
#pragma once

namespace pavlor {

struct SocketErrorText {
    int code;
    const char* text;
};
// Ended by a zero code.
extern const SocketErrorText SocketErrorTexts[];

// The text for code, or none.
const char* FindSocketErrorText(int code);

// Resolver failures are reported with these codes.
inline constexpr int HostNotFound = 11001;
inline constexpr int HostNotFoundTryAgain = 11002;
inline constexpr int NameServerFailure = 11003;
inline constexpr int HostHasNoAddress = 11004;
// A getaddrinfo result (EAI_...) as one of the codes above, or errno for EAI_SYSTEM.
int ResolverErrorCode(int gaiResult, int savedErrno);

}  // namespace pavlor
