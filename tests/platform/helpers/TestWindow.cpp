// A plain X client window for the tests: given WM_CLASS, optional _NET_WM_PID.
// Usage: qm_test_x11_window <instance> <class> [--no-pid]
//        qm_test_x11_window --bar <x> <y> <width> <height>
// Prints the window id in decimal once mapped, then "key <keysym name>" for
// each key pressed in it; exits when stdin closes. With --bar it is a
// panel's bar instead: drawn over everything where it is put, unmanaged,
// printing "release <x> <y>" (on the screen) each time the first button is
// let go over it; "raise" on stdin brings it over the windows come since.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    const bool bar = std::strcmp(argv[1], "--bar") == 0;
    if (bar && argc < 6)
        return 2;
    const bool withPid = !bar && !(argc > 3 && std::strcmp(argv[3], "--no-pid") == 0);
    Window window = 0;
    if (bar) {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x303030;
        window = XCreateWindow(display, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]),
            unsigned(std::atoi(argv[4])), unsigned(std::atoi(argv[5])), 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    } else {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xffffff);
        XClassHint hint;
        hint.res_name = argv[1];
        hint.res_class = argv[2];
        XSetClassHint(display, window, &hint);
        XStoreName(display, window, argv[2]);
    }
    if (withPid) {
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XSelectInput(display, window,
        StructureNotifyMask | KeyPressMask | (bar ? ButtonPressMask | ButtonReleaseMask : 0));
    if (bar)
        XMapRaised(display, window);
    else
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
            } else if (event.type == ButtonRelease && event.xbutton.button == Button1) {
                std::printf("release %d %d\n", event.xbutton.x_root, event.xbutton.y_root);
                std::fflush(stdout);
            }
        }
        if (poll(fds, 2, -1) < 0) {
            std::fprintf(stderr, "ended: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (fds[0].revents) {
            char buffer[16];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                std::fprintf(
                    stderr, "ended: %s\n", got == 0 ? "standard input closed" : std::strerror(errno));
                break;
            }
            if (bar && got >= 5 && std::strncmp(buffer, "raise", 5) == 0) {
                XRaiseWindow(display, window);
                XSync(display, False);
                std::printf("raised\n");
                std::fflush(stdout);
            }
        }
        if (fds[1].revents & (POLLHUP | POLLERR)) {
            std::fprintf(stderr, "ended: the X server closed the connection\n");
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
