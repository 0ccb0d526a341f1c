// A plain X client window for the tests: given WM_CLASS, optional _NET_WM_PID.
// Usage: qm_test_x11_window <instance> <class> [--no-pid]
// Prints the window id in decimal once mapped, then "key <keysym name>" for
// each key pressed in it; exits when stdin closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    const bool withPid = !(argc > 3 && std::strcmp(argv[3], "--no-pid") == 0);
    const Window window
        = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xffffff);
    XClassHint hint;
    hint.res_name = argv[1];
    hint.res_class = argv[2];
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, argv[2]);
    if (withPid) {
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    std::printf("%lu\n", window);
    std::fflush(stdout);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
                std::printf("key %s\n", name ? name : "?");
                std::fflush(stdout);
            }
        }
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[0].revents) {
            char buffer[16];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
        if (fds[1].revents & (POLLHUP | POLLERR))
            break;
    }
    XCloseDisplay(display);
    return 0;
}
