#!/usr/bin/env python3
"""CPU time the real app spends idle with its window shown, per destination.

Starts build/bin/Quellmarch as a user would, on a private Xvfb with openbox
and a private session bus, in a home of its own (the first run's assistant
done), shows each destination in turn and reads the process's user and
system time from /proc/<pid>/stat over a quiet stretch. Prints one line per
case in milliseconds of CPU per minute, with the same to the nanosecond from
the threads' schedstat, their wake-ups and the main thread's, and the
machine's load averages before and after.

    python3 bench/app/idle_cpu.py [--program build/bin/Quellmarch] [--seconds 60]
        [--case today ...]

Cases: today (no session, the cursor in the subject field), review,
history, insights, settings (the main window's destination), settings-window
(the Settings window over the main window), session (a running session with
its card on Today), work-area (today, after ten changes of the root's
_NET_WORKAREA, as panels coming and going make, measured from a second after
the last one). Needs Xvfb, openbox, xdotool, xprop and dbus-run-session.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from process_time import cpu_ms, growth, load, main_thread, threads

CASES = ["today", "review", "history", "insights", "settings", "settings-window", "session", "work-area"]
class Display:
    """Xvfb on a free display with openbox on it."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as r:
            self.name = ":" + r.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = subprocess.Popen(["openbox"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def close(self):
        for p in (self.wm, self.server):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def window(display, title, timeout=40.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = display.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    raise RuntimeError(f"no window named {title}")


def key(display, win, keys):
    display.xdotool("windowactivate", "--sync", win)
    display.xdotool("key", "--clearmodifiers", keys)


def prepare(display, win, case):
    """Brings the app to the case's screen; returns the window to leave shown."""
    navigation = {"today": "ctrl+1", "review": "ctrl+2", "history": "ctrl+3",
                  "insights": "ctrl+4", "settings": "ctrl+5", "work-area": "ctrl+1"}
    if case in navigation:
        key(display, win, navigation[case])
        if case in ("today", "work-area"):
            # The subject field takes the cursor, as it does for a user who
            # opened the app to start a session.
            key(display, win, "ctrl+n")
        return win
    if case == "settings-window":
        key(display, win, "ctrl+comma")
        return window(display, "Vantorelle Settings")
    if case == "session":
        key(display, win, "ctrl+1")
        key(display, win, "ctrl+n")
        display.xdotool("type", "--delay", "20", "Idle benchmark")
        key(display, win, "Return")
        return win
    raise ValueError(case)


def measure(program, case, seconds, settle):
    home = tempfile.mkdtemp(prefix="qm-idle-")
    display = Display()
    app = None
    try:
        os.makedirs(f"{home}/config/Quellmarch")
        with open(f"{home}/config/Quellmarch/user-defaults-v1.json", "w") as f:
            f.write('{"formatVersion":1,"values":{"onboarding.completedVersion":1}}')
        os.makedirs(f"{home}/run", mode=0o700)
        env = dict(display.env, HOME=home, XDG_DATA_HOME=f"{home}/data",
                   XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/run",
                   QUELLMARCH_BRIDGE_DIR=f"{home}/bridge")
        for name in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        # The app is the session bus's only client, so its pid is the one measured.
        app = subprocess.Popen(["dbus-run-session", "--", program], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        win = window(display, "Vantorelle")
        pid = None
        deadline = time.time() + 10
        while pid is None and time.time() < deadline:
            found = subprocess.run(["pgrep", "-P", str(app.pid), "-f", program],
                                   stdout=subprocess.PIPE, text=True)
            pid = int(found.stdout.split()[0]) if found.stdout.split() else None
            time.sleep(0.1)
        if pid is None:
            raise RuntimeError("the app's process was not found")
        shown = prepare(display, win, case)
        display.xdotool("windowactivate", "--sync", shown)
        # Starting up, loading and the first paints are not idle time.
        time.sleep(settle)
        if case == "work-area":
            for top in (30, 0, 50, 0, 24, 0, 40, 0, 60, 0):
                subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                                f"0,{top},1400,{900 - top}"], env=display.env, check=True)
                time.sleep(0.2)
            time.sleep(1.0)
        load_before = load()
        before, per_thread_before = cpu_ms(pid), threads(pid)
        time.sleep(seconds)
        after, per_thread_after = cpu_ms(pid), threads(pid)
        load_after = load()
        thread_time, thread_wakes = growth(per_thread_before, per_thread_after)
        main_before, main_after = main_thread(pid, per_thread_before), main_thread(pid, per_thread_after)
        per_minute = 60.0 / seconds
        return ((after - before) * per_minute,
                thread_time / 1e6 * per_minute,
                thread_wakes * per_minute,
                (main_after[1] - main_before[1]) * per_minute,
                (load_before, load_after))
    finally:
        if app is not None:
            os.killpg(app.pid, signal.SIGTERM)
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(app.pid, signal.SIGKILL)
        display.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default="build/bin/Quellmarch")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each measurement")
    # Past the end of starting up and of the screen's first load: the text
    # cursor stops blinking 10 s after the last key, and Qt's pooled threads
    # end 30 s after their last task.
    parser.add_argument("--settle", type=float, default=35.0, help="wait before measuring")
    parser.add_argument("--case", action="append", choices=CASES, help="cases to run (default: all)")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "dbus-run-session"):
        if shutil.which(tool) is None:
            print(f"idle_cpu: {tool} is not installed; skipped")
            return 0
    program = os.path.abspath(args.program)
    failed = False
    for case in args.case or CASES:
        try:
            cost, precise, wakes, main_wakes, loads = measure(program, case, args.seconds, args.settle)
            print(f"idle/{case:16} {cost:8.1f} ms CPU per minute "
                  f"(schedstat {precise:.1f} ms, {wakes:.0f} wake-ups per minute, "
                  f"{main_wakes:.0f} of the main thread; load {loads[0]} before, {loads[1]} after)",
                  flush=True)
        except RuntimeError as error:
            print(f"idle/{case:16} failed: {error}", flush=True)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
