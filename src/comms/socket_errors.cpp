/*
 * Supplies texts for numeric socket and resolver codes and converts getaddrinfo failures into
 * codes the table covers. A resolver failure passes through ResolverErrorCode first, and the
 * result can then be given to FindSocketErrorText; an errno value that it passes on has no entry
 * here.
 */
#include "comms/socket_errors.h"

#include <netdb.h>

namespace pavlor {

// The search stops at the zero code, so that entry must stay last and no other may use 0. The
// entries need no sorting: 10101 stands before 10091. The four 11001 to 11004 entries match the
// resolver constants in the header, so change them together.
const SocketErrorText SocketErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10101, "Undocumented Winsock error code WSAEDISCON"},
    {10091, "Winsock subsystem unusable"},
    {10092, "Required Winsock version is not supported"},
    {10093, "Winsock not initialized"},
    {11001, "Host name not found by name server (authoritative)"},
    {11002, "Host name not found by name server (nonauthoritative), or name server failure"},
    {11003, "Nonrecoverable name server error"},
    {11004, "Host name has no address data of required type"},
    {0, nullptr},
};

// A linear scan in which the first match wins. On Linux a refused connection is errno 111, which
// is not in the table and gives null, so callers need another source for such codes.
const char* FindSocketErrorText(int code) {
    if (code == 0) return nullptr;
    for (const SocketErrorText* entry = SocketErrorTexts; entry->code != 0; ++entry)
        if (entry->code == code) return entry->text;
    return nullptr;
}

int ResolverErrorCode(int gaiResult, int savedErrno) {
    switch (gaiResult) {
        case 0:
            return 0;
        case EAI_NONAME:
            return HostNotFound;
        case EAI_AGAIN:
            return HostNotFoundTryAgain;
#ifdef EAI_NODATA
        // Not every system defines this code or the next one, hence the guards. All three labels
        // share one result, HostHasNoAddress.
        case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
#endif
        case EAI_FAMILY:
            return HostHasNoAddress;
        case EAI_SYSTEM:
            // EAI_SYSTEM leaves the cause in errno, which the caller must save right after
            // getaddrinfo. A saved value of 0 would read as success, so NameServerFailure replaces
            // it.
            return savedErrno != 0 ? savedErrno : NameServerFailure;
        default:
            return NameServerFailure;
    }
}

}  // namespace pavlor
