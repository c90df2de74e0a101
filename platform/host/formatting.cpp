// wsprintfA of the stand-in: printf-style formatting into a caller's buffer, which the platform
// fills with at most 1024 characters and the terminating NUL.
#include <cstdarg>
#include <cstdio>

#include "platform/win32.h"

extern "C" int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    constexpr int kLimit = 1024;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kLimit + 1, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n > kLimit ? kLimit : n;
}
