/*
 * Runs XInitThreads through call_once, so concurrent first callers wait until it returns.
 */
#include "app/platform/linux/x11/X11Threads.h"

#include <X11/Xlib.h>
#include <mutex>

namespace platform::x11 {

void enableThreads()
{
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

} // namespace platform::x11
