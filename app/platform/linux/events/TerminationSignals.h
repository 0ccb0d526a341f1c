#pragma once

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into QCoreApplication::exit(0) on the main thread
// (through a self-pipe: a signal handler may do nothing else), so the app
// quits in order and aboutToQuit runs. Installing twice is harmless.
class TerminationSignals
{
public:
    static bool install();
    static bool isInstalled();
};

} // namespace platform
