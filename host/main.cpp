// The browser host: Google Chrome starts it for the extension with standard
// input and output as the pipe, and it serves until that input ends.
#include "common/time/SystemWallClock.h"
#include "host/ApplicationLauncher.h"
#include "host/NativeHost.h"

#include <csignal>
#include <unistd.h>

int main()
{
    // A browser that has gone away must not kill the host mid-write: a
    // failed write is ignored and the next read decides.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const host::ApplicationLauncher launcher = host::ApplicationLauncher::systemDefault();
        const SystemWallClock clock;
        host::NativeHost nativeHost(bridge::BrowserBridgeStore(bridge::BrowserBridgeStore::defaultRootPath()),
            clock, [&launcher] { launcher.launch(); });
        nativeHost.run(host::descriptorReader(STDIN_FILENO), host::descriptorWriter(STDOUT_FILENO));
    } catch (...) {
        // Every path ends with status 0; the browser reads nothing into it.
    }
    return 0;
}
