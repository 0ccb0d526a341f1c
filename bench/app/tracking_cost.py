#!/usr/bin/env python3
"""What a running session costs the real program.

Starts build/bin/Quellmarch on a private Xvfb with openbox and a private
session bus, in a home of its own, starts a session by typing a subject and
Return, minimises the window and brings one of two ordinary X11 windows to
the front every SWITCH seconds for MINUTES minutes. Prints the program's CPU
time per minute of tracking (after the first minute), its resident memory
after one minute and at the end, and how long after each switch the store
held a segment of the new application, with the machine's load averages
beside the figures.

    python3 bench/app/tracking_cost.py [build folder] [minutes] [switch seconds]

With TRACKING_COST_RESTART_WM=1 the window manager is restarted (openbox
--restart) once the window is minimised, before the switching begins.
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from process_time import cpu_ms, load, rss_mb, threads

build = sys.argv[1] if len(sys.argv) > 1 else "build"
minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
switch_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
app_path = os.path.join(build, "bin", "Quellmarch")
window_path = os.path.join(build, "tests", "platform", "qm_test_x11_window")
def print_threads(before, after, minutes_between):
    for name, (runtime, wakes) in sorted(after.items()):
        runtime0, wakes0 = before.get(name, (0, 0))
        if runtime - runtime0 or wakes - wakes0:
            print(f"  {name:24} {(runtime - runtime0) / 1e6 / minutes_between:8.1f} ms/min "
                  f"{(wakes - wakes0) / minutes_between:8.1f} wake-ups/min")


def newest_bundle(store):
    try:
        db = sqlite3.connect(f"file:{store}?mode=ro", uri=True, timeout=2)
        row = db.execute("SELECT bundleIdentifier FROM ActivitySegment ORDER BY startDate DESC LIMIT 1").fetchone()
        db.close()
        return row[0] if row else None
    except sqlite3.Error:
        return None


def session_count(store):
    try:
        db = sqlite3.connect(f"file:{store}?mode=ro", uri=True, timeout=2)
        count = db.execute("SELECT COUNT(*) FROM StudySession").fetchone()[0]
        db.close()
        return count
    except sqlite3.Error:
        return 0


def wait(seconds, step=0.2):
    """Yields until `seconds` have passed, sleeping `step` between."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        yield
        time.sleep(step)


def main():
    for tool in ("Xvfb", "openbox", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    home = tempfile.mkdtemp(prefix="qm-tracking-")
    procs = []
    try:
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
                   XDG_RUNTIME_DIR=f"{home}/run", QUELLMARCH_BRIDGE_DIR=f"{home}/bridge")
        os.makedirs(f"{home}/run", mode=0o700)
        os.makedirs(f"{home}/config/Quellmarch")
        with open(f"{home}/config/Quellmarch/user-defaults-v1.json", "w") as f:
            f.write('{"formatVersion":1,"values":{"onboarding.completedVersion":1}}')
        os.makedirs(f"{home}/data/applications")
        for ident, name in (("org.example.Notes", "Example Notes"), ("org.example.Sketch", "Example Sketch")):
            with open(f"{home}/data/applications/{ident}.desktop", "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={ident}\n")

        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                                pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(write_fd)
        display = ":" + os.read(read_fd, 16).decode().strip()
        env["DISPLAY"] = display
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, env=env, check=True).stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        bus_pid = int(bus[1])
        procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        windows = []
        for instance, wm_class in (("example-notes", "org.example.Notes"), ("example-sketch", "org.example.Sketch")):
            # The window stays open while its standard input does.
            w = subprocess.Popen([window_path, instance, wm_class], env=env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
            procs.append(w)
            windows.append(w.stdout.readline().strip())

        log = open(f"{home}/app.log", "w") if os.environ.get("TRACKING_COST_DEBUG") else subprocess.DEVNULL
        app = subprocess.Popen([app_path], env=env, stdout=log, stderr=log)
        procs.append(app)
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, capture_output=True, text=True)
        for _ in range(100):
            if xdo("search", "--onlyvisible", "--name", "^Vantorelle$").stdout.strip():
                break
            time.sleep(0.2)
        store = f"{home}/data/Quellmarch/Quellmarch.store"
        for attempt in range(3):
            xdo("search", "--onlyvisible", "--name", "^Vantorelle$", "windowactivate", "--sync")
            time.sleep(1)
            xdo("type", "--delay", "20", "Tracking cost")
            xdo("key", "Return")
            if any(session_count(store) for _ in wait(5)):
                break
        else:
            sys.exit("the session did not start")
        time.sleep(1)
        main_window = xdo("search", "--onlyvisible", "--name", "^Vantorelle$").stdout.split()[0]
        xdo("windowminimize", "--sync", main_window)
        if os.environ.get("TRACKING_COST_RESTART_WM"):
            # The window manager started again while the window is minimised:
            # it takes the window back inside a frame it keeps hidden.
            subprocess.run(["openbox", "--restart"], env=env, capture_output=True)
            time.sleep(2)

        expected = {windows[0]: "org.example.Notes", windows[1]: "org.example.Sketch"}
        start = time.monotonic()
        cpu_at_minute = rss_at_minute = None
        latencies = []
        turn = 0
        while time.monotonic() - start < minutes * 60:
            window = windows[turn % 2]
            turn += 1
            activated = xdo("windowactivate", "--sync", window)
            if activated.returncode != 0 and os.environ.get("TRACKING_COST_DEBUG"):
                print("windowactivate:", activated.stderr.strip(), flush=True)
            switched = time.monotonic()
            while time.monotonic() - switched < 5:
                if newest_bundle(store) == expected[window]:
                    latencies.append(time.monotonic() - switched)
                    break
                time.sleep(0.05)
            else:
                latencies.append(float("inf"))
                if os.environ.get("TRACKING_COST_DEBUG"):
                    print("missed:", expected[window], "newest:", newest_bundle(store), "active:",
                          xdo("getactivewindow").stdout.strip(), "wanted:", window, flush=True)
            next_switch = switched + switch_seconds
            if cpu_at_minute is None and next_switch - start >= 60:
                time.sleep(max(0, start + 60 - time.monotonic()))
                cpu_at_minute, rss_at_minute = cpu_ms(app.pid) / 1000.0, rss_mb(app.pid)
                threads_at_minute = threads(app.pid)
                load_at_minute = load()
            time.sleep(max(0, next_switch - time.monotonic()))
        elapsed = time.monotonic() - start
        cpu_end, rss_end = cpu_ms(app.pid) / 1000.0, rss_mb(app.pid)
        threads_end = threads(app.pid)
        load_end = load()
        tracked_minutes = (elapsed - 60) / 60
        print(f"minutes tracked: {elapsed / 60:.1f}, window switches: {len(latencies)}")
        if cpu_at_minute is not None and tracked_minutes > 0:
            print(f"CPU per minute after the first: {(cpu_end - cpu_at_minute) / tracked_minutes * 1000:.1f} ms")
            print(f"resident memory: {rss_at_minute:.1f} MB after 1 minute, {rss_end:.1f} MB at the end "
                  f"({rss_end - rss_at_minute:+.1f} MB)")
            print(f"load averages (1, 5, 15 minutes): {load_at_minute} after the first minute, {load_end} at the end")
            print("per thread after the first minute (schedstat):")
            print_threads(threads_at_minute, threads_end, tracked_minutes)
        finite = sorted(l for l in latencies if l != float("inf"))
        if finite:
            print(f"new segment after a switch: median {finite[len(finite) // 2] * 1000:.0f} ms, "
                  f"worst {finite[-1] * 1000:.0f} ms, missed {len(latencies) - len(finite)}")
        os.kill(bus_pid, 15)
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
