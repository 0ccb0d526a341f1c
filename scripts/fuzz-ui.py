#!/usr/bin/env python3
"""Random but valid input to the real program, built with the sanitizers.

Starts <build>/bin/Quellmarch on a private Xvfb with openbox and a private
bus (the fake desktop services stand in for logind, the screen saver, the
notification daemon, the portal and the file manager), in a home of its own
over a generated store of a few hundred sessions with their segments, rules,
templates and insight dismissals, beside two ordinary X11 windows. Then, for
FUZZ_UI_SECONDS (default 600), it presses keys, types, clicks and
double-clicks at random points of the app's windows, menus, sheets and
dialogs, switches windows, resizes them, starts and ends sessions, answers
the file panels with paths under the scratch folder, starts a second copy,
and sends sleep, lock and idle events; with an even seed the desktop has a
tray, whose item it clicks too. When the app quits normally (Ctrl+Q
answered) it is started again.

It stops at the first finding:
  crash      the app ends by a signal or with a status other than 0
  sanitizer  AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer
             wrote a report (their log_path files, or their text on stderr)
  hang       the main thread answers no _NET_WM_PING for HANG_SECONDS: the
             driver sends the ping to the app's main window once a second on
             a connection of its own; Qt answers it from the event loop of
             the main thread, nested loops of dialogs included, so only a
             main thread that stopped handling events fails to answer. The
             threads' backtraces are then taken with gdb. Also a start that
             shows no window, or a second start that does not end, within
             STARTUP_SECONDS.
  check      after each quit and at the end: PRAGMA integrity_check is
             not "ok", one of the app's JSON files (user defaults, templates,
             dismissals, checkpoint) does not parse, or a file of the home
             outside the app's folders and the scratch folder changed.

Everything of a run is kept in <build>/fuzz-ui/<run>/: input.log (the
actions, one JSON object a line, with each start of the app), the app's
standard error of each start, the sanitizers' reports, backtrace.txt for a
hang, report.txt, a screenshot, and the home (removed after a run without
finding). FUZZ_UI_REPLAY=<input.log> performs a log's actions again at the
same moments instead of random ones.

The driver never types a path into a file panel other than one under the
scratch folder: a file panel (known by its title) only ever gets Escape or
"focus the name field, select all, type <scratch>/<name>, Return", clicks
never land on one, and Return, space and clicks are held back while one has
the keyboard. The desktop's Documents and Pictures folders, where some
panels open, are inside the scratch folder as well.

    python3 scripts/fuzz-ui.py [build folder, build-sanitize by default]
    environment: FUZZ_UI_SECONDS, FUZZ_UI_SEED, FUZZ_UI_REPLAY, FUZZ_UI_OUT

The default build can be driven too: the sanitizers do not see freed memory
used inside Qt's own code, which crashes that build sooner.
"""
import ctypes
import datetime
import hashlib
import json
import os
import random
import re
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import uuid

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 900
HANG_SECONDS = 10.0
STARTUP_SECONDS = 90.0

# Titles of the app's file panels (and of the questions Qt's panel asks,
# which carry the panel's title); Qt adds " — Vantorelle" to each.
FILE_PANEL_TITLES = {
    "Save Vantorelle Receipt",
    "Export Vantorelle Receipt",
    "Export Vantorelle Data",
    "Create Vantorelle History Backup",
    "Restore Vantorelle History Backup",
}

# The app's shortcuts: its menus, the receipt preview, the history list, the
# no-input periods' undo, the live card's pause key.
SHORTCUTS = [
    "ctrl+n", "ctrl+shift+r", "ctrl+comma", "ctrl+q",
    "ctrl+1", "ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5",
    "ctrl+shift+p", "ctrl+alt+r", "ctrl+period", "ctrl+shift+e", "ctrl+shift+o",
    "ctrl+s", "ctrl+shift+c", "ctrl+z", "Delete",
]
# The default global hot key (Command-Shift-S, Control on Linux).
GLOBAL_HOT_KEY = "ctrl+shift+s"
KEYS = [
    "Return", "Return", "Escape", "Escape", "Tab", "Tab", "Tab", "shift+Tab", "space", "space",
    "Up", "Down", "Down", "Left", "Right", "Home", "End", "Page_Up", "Page_Down",
    "BackSpace", "Delete", "ctrl+a", "KP_Enter",
]
# Keys that accept or press whatever has the focus.
COMMITTING_KEYS = {"Return", "KP_Enter", "space"}
WORDS = [
    "Calculus", "Organic chemistry", "Lineare Algebra", "Übung 3", "History essay", "Spanish",
    "Physik", "revision", "chapter 7", "45", "90", "1", "0", "25:00", "x", "é", "日本語",
    "Read the proof twice", "a", "Notes", "  ", "-5", "999999", "مرحبا", "🙂 done", "1e9", "0.5",
    "A very long subject that goes on " * 8,
]
PANEL_NAMES = [
    "receipt.png", "receipt", "Receipt Übung.png", "export.json", "export.csv", "data",
    "Vantorelle History Backup.quellmarchbackup", "backup", "sub dir/inner.pdf", "sub dir",
    "broken.quellmarchbackup", "empty.quellmarchbackup", "notes.txt", "new folder/x.json",
]
SUBJECTS = ["Calculus", "Organic chemistry", "History essay", "Spanish vocabulary", "Physik", "Übung"]


def is_panel(title):
    return title.split(" — ")[0] in FILE_PANEL_TITLES


def log_line(path, entry):
    with open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


# --------------------------------------------------------------------------
# X11: the main thread's answer to _NET_WM_PING, through libX11 on a
# connection of the driver's own.

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
# Qt answers a ping on the root window to the clients that select
# StructureNotify there.
STRUCTURE_NOTIFY_MASK = 1 << 17


class PingWatch(threading.Thread):
    """Pings one window of the app every second; `silent_for()` is how long
    the newest unanswered ping has waited."""

    def __init__(self, display_name):
        super().__init__(daemon=True)
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window that went away gives BadWindow: not a reason to exit.
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._on_error)
        self.x = x
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = x.XDefaultRootWindow(self.display)
        self.protocols = x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = x.XInternAtom(self.display, b"_NET_WM_PING", 0)
        x.XSelectInput(self.display, self.root, STRUCTURE_NOTIFY_MASK)
        self.lock = threading.Lock()
        self.window = 0
        self.answered_at = time.monotonic()
        self.pending_since = None
        self.stamp = 0
        self.stopping = threading.Event()

    def stop(self):
        """Closes the connection: Xlib ends the process when its server goes
        away under an open one."""
        self.stopping.set()
        self.join()

    def watch(self, window):
        with self.lock:
            self.window = window
            self.answered_at = time.monotonic()
            self.pending_since = None

    def silent_for(self):
        with self.lock:
            if not self.window or self.pending_since is None:
                return 0.0
            return time.monotonic() - self.pending_since

    def run(self):
        fd = self.x.XConnectionNumber(self.display)
        next_ping = 0.0
        while not self.stopping.is_set():
            now = time.monotonic()
            with self.lock:
                window = self.window
            if window and now >= next_ping:
                self.stamp += 1
                event = XEvent()
                event.xclient.type = CLIENT_MESSAGE
                event.xclient.window = window
                event.xclient.message_type = self.protocols
                event.xclient.format = 32
                event.xclient.data[0] = self.ping_atom
                event.xclient.data[1] = self.stamp
                event.xclient.data[2] = window
                self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
                self.x.XFlush(self.display)
                with self.lock:
                    if self.pending_since is None:
                        self.pending_since = now
                next_ping = now + 1.0
            select.select([fd], [], [], 0.2)
            while self.x.XPending(self.display):
                event = XEvent()
                self.x.XNextEvent(self.display, ctypes.byref(event))
                c = event.xclient
                if (event.type == CLIENT_MESSAGE and c.message_type == self.protocols
                        and c.data[0] == self.ping_atom):
                    with self.lock:
                        if c.data[2] == self.window:
                            self.answered_at = time.monotonic()
                            self.pending_since = None
        self.x.XCloseDisplay(self.display)


# --------------------------------------------------------------------------
# The desktop: Xvfb, openbox, the bus with the fake services, two windows.

class Desktop:
    def __init__(self, build, run_dir, env, tray):
        self.build = build
        self.env = env
        self.tray = tray
        self.procs = []
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.xvfb)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        env["DISPLAY"] = self.display
        # logind on the system bus, the rest on the session bus: one private
        # bus serves as both.
        self.bus = subprocess.Popen(
            ["dbus-run-session", "--", os.path.join(build, "tests/platform/qm_fake_desktop_services"),
             "--logind", "--screensaver", "--mutter", "--notifications", "--portal-openuri", "--filemanager"]
            + (["--status-notifier-watcher"] if tray else []),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(run_dir, "bus.log"), "w"),
            env=env, text=True)
        self.procs.append(self.bus)
        address = self.bus.stdout.readline().strip()
        if self.bus.stdout.readline().strip() != "ready":
            raise RuntimeError("the fake desktop services did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.openbox)
        for _ in range(200):
            if self.root_has("_NET_SUPPORTING_WM_CHECK"):
                break
            time.sleep(0.1)
        # openbox publishes its check window a moment before it handles map
        # requests.
        time.sleep(1)
        self.windows = {}
        for name, instance, wm_class in (("notes", "example-notes", "org.example.Notes"),
                                         ("sketch", "example-sketch", "Example-sketch")):
            w = subprocess.Popen([os.path.join(build, "tests/platform/qm_test_x11_window"), instance, wm_class],
                                 env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
            self.procs.append(w)
            self.windows[name] = w.stdout.readline().strip()

    def root_has(self, atom):
        out = subprocess.run(["xprop", "-root", atom], env=self.env, capture_output=True, text=True, timeout=5)
        return "window id" in out.stdout

    def xdotool(self, *args, timeout=10):
        """xdotool's output, or None when it failed or did not finish."""
        try:
            out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout if out.returncode == 0 else None

    def call(self, destination, path, method, *args):
        """A D-Bus call on the private bus; the reply as dbus-send prints it."""
        try:
            return subprocess.run(["dbus-send", "--bus=" + self.env["DBUS_SESSION_BUS_ADDRESS"], "--print-reply",
                                   "--dest=" + destination, path, method, *args],
                                  env=self.env, capture_output=True, text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def control(self, method, *args):
        """A call to the fake desktop's control interface."""
        return self.call("com.quellmarch.test.FakeDesktop", "/control", "com.quellmarch.test.FakeDesktop." + method,
                         *args)

    def stop(self):
        for p in reversed(self.procs):
            # Closing its input ends a test window or the fake desktop; then
            # dbus-run-session stops its bus (a signal would leave it running).
            if p.stdin:
                try:
                    p.stdin.close()
                    p.wait(5)
                except (OSError, subprocess.TimeoutExpired):
                    pass
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# --------------------------------------------------------------------------
# The home: the app's folders, a realistic store, the user's own files.

REFERENCE_DATE = 978307200.0  # 2001-01-01T00:00:00Z, where the store's dates count from

APPLICATIONS = [
    ("org.example.Notes", "Example Notes", "focused"),
    ("org.example.Sketch", "Example Sketch", "neutral"),
    ("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "focused"),
    ("org.gnome.Evince", "Document Viewer", "focused"),
    ("org.telegram.desktop", "Telegram", "distracting"),
    ("com.spotify.Client", "Spotify", "neutral"),
    ("org.gnome.Terminal", "Terminal", "unclassified"),
    ("org.example.Game", "Example Game", "distracting"),
]
WEBSITES = [("en.wikipedia.org", "focused"), ("www.youtube.com", "distracting"),
            ("news.example", "distracting"), ("docs.python.org", "focused"), ("mail.example", "neutral")]


def uuid_text(rng):
    return str(uuid.UUID(int=rng.getrandbits(128), version=4)).upper()


def fill_store(path, rng, now):
    """A few hundred sessions of the last five months with their activity,
    labels over time without input, local PDFs, and the user's rules,
    written with the columns and raw values the app stores."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA foreign_keys = ON")
    day = 86400.0
    starts = sorted(now - day * rng.uniform(1, 150) for _ in range(320))
    # The last one was running when the machine went down: the app finds it
    # at its first start and offers it for recovery.
    starts.append(now - 3600.0)
    for index, start in enumerate(starts):
        running = index == len(starts) - 1
        session_id = uuid_text(rng)
        timer = rng.random() < 0.7
        planned = rng.choice([1500.0, 2700.0, 3600.0, 5400.0]) if timer else 0.0
        cur = db.execute(
            "INSERT INTO StudySession (id, subject, goal, notesStorage, plannedDuration, timingModeStorage, "
            "startDate, endDate, statusRawValue, timerDuration, focusedDuration, distractedDuration, "
            "neutralDuration, unclassifiedDurationStorage, inactiveDuration, ignoredDurationStorage, focusScore, "
            "calculationVersionStorage, originatingTemplateIDStorage, studyModeStorage, schemaVersionStorage, "
            "passiveStudyDurationStorage, confirmedBreakDurationStorage, systemExcludedDurationStorage) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, 0, 0, 0, 0, 0, 0, 0, NULL, ?, NULL, ?, 2, 0, 0, 0)",
            (session_id, rng.choice(SUBJECTS), rng.choice(["", "Finish chapter 4", "Past paper", "Flashcards"]),
             rng.choice([None, None, "Went well.", "Tired after lunch\nsecond line"]), planned,
             "timer" if timer else "open_ended", start - REFERENCE_DATE,
             "running" if running else ("interrupted" if rng.random() < 0.06 else "completed"),
             rng.choice([3, 3, 3, 2, 1]) if not running else 3,
             rng.choice(["computerBased", "computerBased", "mixedStudy", "offlineBookStudy"])))
        row = cur.lastrowid
        totals = {"focused": 0.0, "distracting": 0.0, "neutral": 0.0, "unclassified": 0.0, "ignored": 0.0}
        inactive = 0.0
        t = start
        pdfs = []
        for _ in range(rng.randint(8, 90)):
            length = 0.5 + rng.expovariate(1 / 45.0)
            bundle, name, classification = rng.choice(APPLICATIONS)
            source, browser, host, tab, pdf, label, fallback = "application", None, None, None, None, None, None
            is_inactive = 0
            kind = rng.random()
            if kind < 0.03:
                bundle, name, classification, source, is_inactive = (
                    "com.apple.system.sleep", "Mac asleep", "ignored", "system", 1)
            elif kind < 0.12:
                is_inactive = 1
            elif kind < 0.30:
                host, classification = rng.choice(WEBSITES)
                bundle, name, source, browser, tab = (
                    "com.google.Chrome", "Google Chrome", "website", "com.google.Chrome", uuid_text(rng))
            elif kind < 0.33:
                bundle, name, source, browser = "com.google.Chrome", "Google Chrome", "localPDF", "com.google.Chrome"
                if not pdfs or rng.random() < 0.4:
                    pdfs.append((uuid_text(rng), rng.choice(["Lecture 3.pdf", "Übungsblatt 5.pdf", "paper.pdf"])))
                pdf, label = rng.choice(pdfs)
                classification = "focused"
            elif kind < 0.35:
                bundle, name, source, browser = "com.google.Chrome", "Google Chrome", "browserFallback", "com.google.Chrome"
                fallback, classification = rng.choice(["extensionDisconnected", "staleEvent", "unknown"]), "unclassified"
            db.execute(
                "INSERT INTO ActivitySegment (id, startDate, endDate, duration, applicationName, bundleIdentifier, "
                "classificationRawValue, isInactive, activitySourceRawValue, browserBundleIdentifier, hostname, "
                "tabSessionIdentifier, pdfIdentifier, pdfDisplayLabelStorage, pdfLabelSourceRawValue, "
                "browserFallbackReasonRawValue, session) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                (uuid_text(rng), t - REFERENCE_DATE, t + length - REFERENCE_DATE, length, name, bundle,
                 classification, is_inactive, source, browser, host, tab, pdf, label,
                 "filename" if pdf else None, fallback, row))
            if is_inactive:
                inactive += length
                if source == "application" and rng.random() < 0.4:
                    db.execute(
                        "INSERT INTO ConfirmedNoInputInterval (id, startDate, endDate, stateRawValue, sourceRawValue, "
                        "createdAt, supersededAt, session) VALUES (?, ?, ?, ?, ?, ?, NULL, ?)",
                        (uuid_text(rng), t - REFERENCE_DATE, t + length - REFERENCE_DATE,
                         rng.choice(["passiveStudy", "confirmedBreak"]),
                         rng.choice(["returnPrompt", "sessionControl", "replayEdit", "sessionMode"]),
                         t + length + 5 - REFERENCE_DATE, row))
            else:
                totals[classification] += length
            t += length
        for pdf, label in pdfs:
            db.execute(
                "INSERT INTO LocalPDFIdentity (id, browserBundleIdentifier, displayLabelStorage, labelSourceRawValue, "
                "classificationRawValue, createdAt, session) VALUES (?, 'com.google.Chrome', ?, 'filename', "
                "'focused', ?, ?)", (pdf, label, start - REFERENCE_DATE, row))
        counted = totals["focused"] + totals["distracting"]
        db.execute(
            "UPDATE StudySession SET endDate = ?, timerDuration = ?, focusedDuration = ?, distractedDuration = ?, "
            "neutralDuration = ?, unclassifiedDurationStorage = ?, inactiveDuration = ?, ignoredDurationStorage = ?, "
            "focusScore = ? WHERE persistentID = ?",
            (None if running else t - REFERENCE_DATE, t - start, totals["focused"], totals["distracting"],
             totals["neutral"], totals["unclassified"], inactive, totals["ignored"],
             100.0 * totals["focused"] / counted if counted >= 1 else None, row))
    for bundle, name, classification in APPLICATIONS[:5]:
        db.execute("INSERT INTO AppClassification (bundleIdentifier, applicationName, classificationRawValue, "
                   "updatedAt) VALUES (?, ?, ?, ?)", (bundle, name, classification, now - 86400 - REFERENCE_DATE))
    for host, classification in WEBSITES[:3]:
        db.execute("INSERT INTO WebsiteClassification (hostname, classificationRawValue, updatedAt) VALUES (?, ?, ?)",
                   (host, classification, now - 86400 - REFERENCE_DATE))
    db.commit()
    db.close()


def write_json(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2)


def write_home_files(home, rng, now):
    """The user's defaults, templates and dismissals, the desktop entries of
    the two windows, and files of the user's own that must stay as they are."""
    write_json(f"{home}/config/Quellmarch/user-defaults-v1.json", {"formatVersion": 1, "values": {
        "onboarding.completedVersion": 1, "notifications.enabled": True, "notifications.includeSubject": True,
        "personalisation.firstName": "Alex", "personalisation.dailyStudyGoalMinutes": 120,
        "session.defaultDuration": 2700, "tracking.inactivityThreshold": 120}})
    ms = now * 1000.0
    templates = []
    for n, (name, subject) in enumerate([("Morning maths", "Calculus"), ("Lab report", "Physik"),
                                         ("Vocabulary", "Spanish vocabulary"), ("Essay", "History essay"),
                                         ("Übungsblatt", "Übung")]):
        template = {"id": uuid_text(rng), "name": name, "subject": subject, "duration": 1500.0 * (n + 1),
                    "defaultGoal": rng.choice(["", "Two exercises"]), "createdDate": ms - 86400000.0 * (40 - n),
                    "modifiedDate": ms - 86400000.0 * (10 - n), "manualSortOrder": n, "isEnabled": n != 3,
                    "isFavorite": n == 0, "timingModeStorage": "open_ended" if n == 4 else "timer"}
        if n % 2:
            template["lastUsedDate"] = ms - 3600000.0 * n
            template["breakDuration"] = 300.0
        templates.append(template)
    write_json(f"{home}/data/Vantorelle/Templates/session-templates-v1.json",
               {"formatVersion": 1, "templates": templates})
    records = []
    for insight in ["focusTrend", "topSubject", "commonDistraction", "averageSessionLength"]:
        dismissed = datetime.datetime.fromtimestamp(now - 86400 * rng.randint(1, 30), datetime.timezone.utc)
        records.append({"dismissedAt": dismissed.strftime("%Y-%m-%dT%H:%M:%SZ"),
                        "key": {"evidenceRevision": hashlib.sha256(insight.encode()).hexdigest(),
                                "insightID": insight}})
    write_json(f"{home}/data/Vantorelle/Insights/insight-dismissals-v1.json",
               {"formatVersion": 1, "records": records})
    os.makedirs(f"{home}/data/applications", exist_ok=True)
    for ident, name in (("org.example.Notes", "Example Notes"), ("org.example.Sketch", "Example Sketch")):
        with open(f"{home}/data/applications/{ident}.desktop", "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec=example-{name.split()[1].lower()}\n"
                    + ("StartupWMClass=Example-sketch\n" if "Sketch" in ident else ""))
    # The desktop's own folders point into the scratch folder, where the
    # receipt panels open.
    with open(f"{home}/config/user-dirs.dirs", "w") as f:
        f.write('XDG_DOCUMENTS_DIR="$HOME/scratch/Documents"\nXDG_PICTURES_DIR="$HOME/scratch/Pictures"\n')
    for folder in ("scratch/Documents", "scratch/Pictures", "scratch/sub dir", "Documents", "Music"):
        os.makedirs(f"{home}/{folder}", exist_ok=True)
    for name, text in (("Documents/thesis.txt", "my thesis\n"), (".bashrc", "# shell\n"),
                       ("Music/playlist.m3u", "track.mp3\n"), ("scratch/notes.txt", "notes\n"),
                       ("scratch/broken.quellmarchbackup", "{ not a backup"),
                       ("scratch/empty.quellmarchbackup", "")):
        with open(f"{home}/{name}", "w") as f:
            f.write(text)


# Folders and files the app (or Qt and the desktop libraries on its behalf)
# writes, relative to the home; everything else must stay as it was.
APP_PATHS = [
    "data/Quellmarch", "data/Vantorelle", "config/Quellmarch",
    "config/google-chrome/NativeMessagingHosts/com.quellmarch.browser_host.json",
    "config/autostart/com.quellmarch.Quellmarch.desktop",
    "run", "bridge", "scratch",
    # Qt's file panel keeps its last folder and history here.
    "config/QtProject.conf",
    # caches of fontconfig, Mesa and Qt
    "cache",
]


def snapshot(home):
    """Every file and folder of the home outside APP_PATHS: kind, mode and,
    for files, size and content digest. Folders on the way to an app path
    are the app's to create."""
    result = {}
    for folder, dirs, files in os.walk(home):
        rel_folder = os.path.relpath(folder, home)
        for name in dirs + files:
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if any(rel == p or rel.startswith(p + "/") for p in APP_PATHS):
                continue
            full = os.path.join(folder, name)
            st = os.lstat(full)
            if os.path.isdir(full) and not os.path.islink(full):
                if not any(p.startswith(rel + "/") for p in APP_PATHS):
                    result[rel] = ("folder", oct(st.st_mode))
            elif os.path.islink(full):
                result[rel] = ("link", os.readlink(full))
            else:
                with open(full, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                result[rel] = ("file", oct(st.st_mode), st.st_size, digest)
        dirs[:] = [d for d in dirs if not any(
            os.path.normpath(os.path.join(rel_folder, d)) == p for p in APP_PATHS)]
    return result


def check_files(home, baseline):
    """What is wrong with the store, the app's JSON files and the home, or
    an empty list."""
    problems = []
    store = f"{home}/data/Quellmarch/Quellmarch.store"
    if os.path.exists(store):
        try:
            db = sqlite3.connect(store, timeout=10)
            rows = db.execute("PRAGMA integrity_check").fetchall()
            db.close()
            if rows != [("ok",)]:
                problems.append(f"integrity_check: {rows[:10]}")
        except sqlite3.Error as e:
            problems.append(f"integrity_check failed: {e}")
    else:
        problems.append("the store is gone")

    def reject(constant):
        raise ValueError(f"{constant} is not JSON")

    for rel in ("config/Quellmarch/user-defaults-v1.json", "data/Vantorelle/Templates/session-templates-v1.json",
                "data/Vantorelle/Insights/insight-dismissals-v1.json",
                "data/Vantorelle/Recovery/active-session-v1.json"):
        path = f"{home}/{rel}"
        if os.path.exists(path):
            try:
                with open(path, "rb") as f:
                    json.loads(f.read().decode("utf-8"), parse_constant=reject)
            except (ValueError, UnicodeDecodeError) as e:
                problems.append(f"{rel} does not parse: {e}")
    now = snapshot(home)
    for rel in sorted(set(baseline) | set(now)):
        if baseline.get(rel) != now.get(rel):
            problems.append(f"changed outside the app's folders: {rel}: {baseline.get(rel)} -> {now.get(rel)}")
    return problems


# --------------------------------------------------------------------------
# The app: one start after the other, with its standard error and the
# sanitizers' reports kept per start.

class App:
    def __init__(self, program, run_dir, env):
        self.program = program
        self.run_dir = run_dir
        self.env = env
        self.process = None
        self.starts = 0
        self.stderr_path = None

    def start(self):
        self.starts += 1
        self.stderr_path = os.path.join(self.run_dir, f"app-{self.starts}.stderr")
        self.process = subprocess.Popen([self.program], env=self.env, cwd=self.env["HOME"] + "/scratch",
                                        stdout=subprocess.DEVNULL, stderr=open(self.stderr_path, "w"))
        return self.process.pid

    def adopt(self, process, stderr_path):
        """A second start that became the app."""
        self.starts += 1
        self.process = process
        self.stderr_path = stderr_path

    def sanitizer_reports(self):
        if not self.process:
            return []
        pid = self.process.pid
        found = [os.path.join(self.run_dir, f"{kind}.{pid}") for kind in ("asan", "ubsan")]
        found = [f for f in found if os.path.exists(f)]
        if not found and self.stderr_path and os.path.exists(self.stderr_path):
            with open(self.stderr_path, errors="replace") as f:
                text = f.read()
            if re.search(r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer", text):
                found.append(self.stderr_path)
        return found

    def stop(self):
        """Quits in order (SIGTERM); the exit status, or None if it had to be killed."""
        if not self.process or self.process.poll() is not None:
            return self.process.returncode if self.process else 0
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


# --------------------------------------------------------------------------
# The driver.

class Finding(Exception):
    def __init__(self, kind, text):
        super().__init__(f"{kind}: {text}")
        self.kind = kind
        self.text = text


class Driver:
    def __init__(self, desktop, app, ping, home, run_dir, rng, log_path):
        self.desktop = desktop
        self.app = app
        self.ping = ping
        self.home = home
        self.scratch = os.path.join(home, "scratch")
        self.run_dir = run_dir
        self.rng = rng
        self.log_path = log_path
        self.started_at = None
        self.actions = 0
        self.baseline = None

    # ---- what is on the screen

    def app_windows(self):
        """The app's visible windows: (id, title, x, y, width, height), bottom to top."""
        if not self.app.process:
            return []
        out = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.app.process.pid), timeout=5)
        windows = []
        for wid in (out or "").split():
            # Six lines of geometry, then the title.
            lines = (self.desktop.xdotool("getwindowgeometry", "--shell", wid, "getwindowname", wid, timeout=5)
                     or "").split("\n")
            if len(lines) < 7:
                continue
            g = dict(line.split("=", 1) for line in lines[:6])
            windows.append((wid, lines[6], int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
        return windows

    def active_title(self):
        """The title of the window with the keyboard."""
        return (self.desktop.xdotool("getactivewindow", "getwindowname", timeout=5) or "").rstrip("\n")

    def panel_has_keyboard(self):
        return is_panel(self.active_title())

    def on_a_panel(self, x, y):
        return any(is_panel(title) and wx <= x < wx + w and wy <= y < wy + h
                   for _, title, wx, wy, w, h in self.app_windows())

    # ---- primitive actions, each logged as performed

    def log(self, entry):
        entry = {"t": round(time.monotonic() - self.started_at, 3), **entry}
        log_line(self.log_path, entry)

    def perform(self, entry):
        """Performs one logged action (random or replayed); returns False
        when it was held back because a file panel would have taken it."""
        kind = entry["action"]
        d = self.desktop
        if kind == "key":
            if entry["keys"] in COMMITTING_KEYS and self.panel_has_keyboard():
                return False
            d.xdotool("key", "--clearmodifiers", entry["keys"])
        elif kind == "type":
            if self.panel_has_keyboard():
                return False
            d.xdotool("type", "--delay", "12", entry["text"], timeout=30)
        elif kind == "click":
            if self.on_a_panel(entry["x"], entry["y"]):
                return False
            d.xdotool("mousemove", str(entry["x"]), str(entry["y"]), "click", "--repeat", str(entry.get("repeat", 1)),
                      "--delay", "60", str(entry.get("button", 1)))
        elif kind == "activate":
            target = self.resolve(entry["target"])
            if target:
                d.xdotool("windowactivate", target, timeout=5)
        elif kind == "resize":
            target = self.resolve(entry["target"])
            if target:
                d.xdotool("windowsize", target, str(entry["width"]), str(entry["height"]), timeout=5)
        elif kind == "move":
            target = self.resolve(entry["target"])
            if target:
                d.xdotool("windowmove", target, str(entry["x"]), str(entry["y"]), timeout=5)
        elif kind == "minimize":
            target = self.resolve(entry["target"])
            if target:
                d.xdotool("windowminimize", target, timeout=5)
        elif kind == "panel":
            self.answer_panel(entry)
        elif kind == "restore":
            # The main window, shown again if it was closed or minimised.
            d.xdotool("windowactivate", str(self.ping.window), timeout=5)
        elif kind == "launch":
            self.launch_again()
        elif kind == "system":
            d.control(entry["method"], *entry.get("args", []))
        elif kind == "tray":
            # A click on the tray item, as the panel passes it on.
            for item in re.findall(r'string "([^"]+)"', d.control("StatusNotifierItems"))[-1:]:
                d.call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem." + entry["method"],
                       f"int32:{entry['x']}", f"int32:{entry['y']}")
        elif kind == "wait":
            time.sleep(entry["seconds"])
        return True

    def resolve(self, target):
        """A window id for "notes", "sketch" or "app:<title>"."""
        if target in self.desktop.windows:
            return self.desktop.windows[target]
        title = target.split(":", 1)[1]
        for wid, name, *_ in self.app_windows():
            if name == title:
                return wid
        return None

    def answer_panel(self, entry):
        """Escape, or the name field's text replaced by a path under the
        scratch folder and Return. Only ever sent to a file panel."""
        if not self.panel_has_keyboard():
            return
        if entry.get("cancel"):
            self.desktop.xdotool("key", "--clearmodifiers", "Escape")
            return
        name = entry["name"]
        path = os.path.normpath(os.path.join(self.scratch, name))
        if os.path.isabs(name) or not path.startswith(self.scratch + "/"):
            raise RuntimeError(f"refusing a path outside the scratch folder: {name}")
        # Qt's panel: Alt+N focuses "File name", Ctrl+A selects its text.
        self.desktop.xdotool("key", "--clearmodifiers", "alt+n")
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.desktop.xdotool("type", "--delay", "12", path, timeout=30)
        time.sleep(0.2)
        if self.panel_has_keyboard():
            self.desktop.xdotool("key", "--clearmodifiers", "Return")

    def act(self, entry):
        # Logged first: an action that ends in a finding is the log's last.
        self.log(entry)
        if not self.perform(entry):
            self.log({"held": True})
        self.actions += 1

    # ---- random actions

    def random_point(self, windows):
        wid, title, x, y, w, h = self.rng.choice(windows[-2:] if self.rng.random() < 0.7 else windows)
        px = min(max(x + self.rng.randrange(max(w, 1)), 0), SCREEN_WIDTH - 1)
        py = min(max(y + self.rng.randrange(max(h, 1)), 0), SCREEN_HEIGHT - 1)
        return px, py

    def random_action(self):
        r = self.rng
        title = self.active_title()
        if is_panel(title):
            if r.random() < 0.15:
                return self.act({"action": "panel", "cancel": True})
            return self.act({"action": "panel", "name": self.panel_name(title)})
        visible = (self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.app.process.pid), timeout=5)
                   or "").split()
        if not visible and r.random() < 0.3:
            # Nothing of the app is shown: bring it back as a user would.
            how = r.choice(["restore", "launch", "hotkey"] + (["tray"] if self.desktop.tray else []))
            if how == "hotkey":
                return self.act({"action": "key", "keys": GLOBAL_HOT_KEY})
            if how == "tray":
                return self.act({"action": "tray", "method": "Activate", "x": r.randrange(SCREEN_WIDTH), "y": 0})
            return self.act({"action": how})
        choice = r.choices(
            ["key", "type", "shortcut", "hotkey", "click", "menu", "sidebar", "focus", "double", "right", "scroll",
             "switch", "app", "resize", "minimize", "close", "start", "end", "quit", "system", "tray", "launch",
             "data", "wait", "panel"],
            [25, 8, 12, 2, 20, 4, 3, 6, 5, 2, 3, 4, 5, 3, 0.5, 1.5, 3, 2, 0.4, 1.5, 2 if self.desktop.tray else 0,
             0.3, 2.5, 2, 2])[0]
        needs_windows = ("click", "menu", "sidebar", "double", "right", "scroll", "app", "resize", "minimize",
                         "panel")
        windows = self.app_windows() if choice in needs_windows else []
        if choice in ("click", "double", "right", "scroll") and windows:
            x, y = self.random_point(windows)
            if choice == "scroll":
                self.act({"action": "click", "x": x, "y": y, "button": r.choice([4, 5]), "repeat": r.randint(1, 5)})
            else:
                self.act({"action": "click", "x": x, "y": y, "button": 3 if choice == "right" else 1,
                          "repeat": 2 if choice == "double" else 1})
        elif choice == "menu" and windows:
            # The menu bar along the top of a window (File, Navigate, Session, Help).
            _, _, x, y, w, h = r.choice(windows)
            self.act({"action": "click", "x": min(x + r.randrange(min(w, 260)), SCREEN_WIDTH - 1),
                      "y": min(y + r.randrange(min(h, 22)), SCREEN_HEIGHT - 1), "button": 1, "repeat": 1})
        elif choice == "sidebar" and windows:
            # The left quarter of a wide window, where the main window and the
            # settings list their destinations.
            _, _, x, y, w, h = r.choice([window for window in windows if window[4] >= 600] or windows)
            self.act({"action": "click", "x": min(x + r.randrange(max(w // 4, 1)), SCREEN_WIDTH - 1),
                      "y": min(y + r.randrange(max(h, 1)), SCREEN_HEIGHT - 1), "button": 1, "repeat": 1})
        elif choice == "focus":
            # A walk through the focus chain, then press what it reached.
            for _ in range(r.randint(1, 12)):
                self.act({"action": "key", "keys": "Tab"})
            self.act({"action": "key", "keys": r.choice(["space", "space", "Return"])})
        elif choice == "key":
            self.act({"action": "key", "keys": r.choice(KEYS)})
        elif choice == "type":
            self.act({"action": "type", "text": r.choice(WORDS)})
        elif choice == "shortcut":
            self.act({"action": "key", "keys": r.choice(SHORTCUTS)})
        elif choice == "hotkey":
            self.act({"action": "key", "keys": GLOBAL_HOT_KEY})
        elif choice == "switch":
            self.act({"action": "activate", "target": r.choice(["notes", "sketch"])})
        elif choice == "app" and windows:
            self.act({"action": "activate", "target": "app:" + r.choice(windows)[1]})
        elif choice == "resize" and windows:
            wid, title, *_ = r.choice(windows)
            if r.random() < 0.5:
                self.act({"action": "resize", "target": "app:" + title, "width": r.randint(200, SCREEN_WIDTH),
                          "height": r.randint(150, SCREEN_HEIGHT)})
            else:
                self.act({"action": "move", "target": "app:" + title, "x": r.randint(0, 600), "y": r.randint(0, 400)})
        elif choice == "minimize" and windows:
            self.act({"action": "minimize", "target": "app:" + r.choice(windows)[1]})
        elif choice == "close":
            # openbox's own key for closing the active window.
            self.act({"action": "key", "keys": "alt+F4"})
        elif choice == "start":
            for entry in ({"action": "key", "keys": "ctrl+1"}, {"action": "wait", "seconds": 0.4},
                          {"action": "key", "keys": "ctrl+n"}, {"action": "wait", "seconds": 0.6},
                          {"action": "type", "text": r.choice(SUBJECTS)}, {"action": "key", "keys": "Return"}):
                self.act(entry)
        elif choice == "end":
            for entry in ({"action": "key", "keys": "ctrl+shift+e"}, {"action": "wait", "seconds": 0.8},
                          {"action": "key", "keys": r.choice(["Return", "Return", "Escape", "Tab"])}):
                self.act(entry)
        elif choice == "quit":
            for entry in ({"action": "key", "keys": "ctrl+q"}, {"action": "wait", "seconds": 0.8},
                          {"action": "key", "keys": "Return"}):
                self.act(entry)
        elif choice == "system":
            event = r.choice(["sleep", "lock", "screensaver", "idle", "session"])
            if event == "sleep":
                steps = [("EmitPrepareForSleep", ["boolean:true"]), ("EmitPrepareForSleep", ["boolean:false"])]
            elif event == "lock":
                steps = [("EmitLock", []), ("EmitUnlock", [])]
            elif event == "screensaver":
                steps = [("EmitScreenSaverActive", ["boolean:true"]), ("EmitScreenSaverActive", ["boolean:false"])]
            elif event == "session":
                steps = [("SetSessionActive", ["boolean:false"]), ("SetSessionActive", ["boolean:true"])]
            else:
                idle = str(r.choice([30, 200, 900]) * 1000)
                steps = [("SetIdle", ["uint32:" + idle, "uint64:" + idle]), ("SetIdle", ["uint32:0", "uint64:0"])]
            self.act({"action": "system", "method": steps[0][0], "args": steps[0][1]})
            self.act({"action": "wait", "seconds": round(r.uniform(0.5, 4), 2)})
            self.act({"action": "system", "method": steps[1][0], "args": steps[1][1]})
        elif choice == "launch":
            self.act({"action": "launch"})
        elif choice == "data":
            self.open_data_panel()
        elif choice == "tray":
            self.act({"action": "tray", "method": r.choice(["Activate", "Activate", "SecondaryActivate", "ContextMenu"]),
                      "x": r.randrange(SCREEN_WIDTH), "y": 0})
        elif choice == "wait":
            self.act({"action": "wait", "seconds": round(r.uniform(0.3, 3), 2)})
        elif choice == "panel":
            # A file panel that lost the keyboard gets it back.
            panels = [title for _, title, *_ in windows if is_panel(title)]
            if panels:
                self.act({"action": "activate", "target": "app:" + r.choice(panels)})

    def open_data_panel(self):
        """Settings, its Data pane, and one of the buttons that open a file
        panel there. The places are those of the window's default layout:
        after a resize they are only more random clicks."""
        self.act({"action": "key", "keys": "ctrl+comma"})
        self.act({"action": "wait", "seconds": 1.0})
        settings = [w for w in self.app_windows() if w[1].startswith("Vantorelle Settings")]
        if not settings:
            return
        _, _, x, y, w, h = settings[-1]
        self.act({"action": "click", "x": x + 92, "y": y + 407, "button": 1, "repeat": 1})
        self.act({"action": "wait", "seconds": 0.8})
        if self.rng.random() < 0.6:
            # "JSON…", "CSV…" and "Create…", from the window's right edge.
            dx, dy = self.rng.choice([(182, 198), (101, 198), (110, 452)])
            bx, by = x + w - dx, y + dy
        else:
            # Scrolled to the end: "Restore…" and "Open Folder" from the right
            # edge, "Delete…" and "Reset…" from the left one.
            self.act({"action": "click", "x": x + w // 2, "y": y + h // 2, "button": 5, "repeat": 12})
            self.act({"action": "wait", "seconds": 0.5})
            bx, by = self.rng.choice([(x + w - 114, y + 75), (x + w - 73, y + 136), (x + 325, y + 313),
                                      (x + 320, y + 430)])
        self.act({"action": "click", "x": min(max(bx, 0), SCREEN_WIDTH - 1), "y": min(by, SCREEN_HEIGHT - 1),
                  "button": 1, "repeat": 1})

    def panel_name(self, title):
        """A name under the scratch folder; for a restore, mostly a backup
        that an earlier panel saved there."""
        backups = sorted(name for name in os.listdir(self.scratch) if name.endswith(".quellmarchbackup"))
        if title.startswith("Restore") and backups and self.rng.random() < 0.7:
            return self.rng.choice(backups)
        return self.rng.choice(PANEL_NAMES + sorted(os.listdir(self.scratch)))

    # ---- the app's life

    def launch_again(self):
        """A second start while the app runs: it asks the first to show its
        window and ends with 0. When the first one is on its way out (a quit
        just answered), the second one takes over as the app."""
        stderr_path = os.path.join(self.run_dir, f"app-{self.app.starts}-second.stderr")
        second = subprocess.Popen([self.app.program], env=self.app.env, cwd=self.scratch,
                                  stdout=subprocess.DEVNULL, stderr=open(stderr_path, "w"))
        deadline = time.monotonic() + STARTUP_SECONDS
        try:
            while second.poll() is None:
                if self.app.process.poll() is not None:
                    self.step(restart=False)  # the first one's quit, checked like any other
                    self.app.adopt(second, stderr_path)
                    self.log({"start": self.app.starts, "pid": second.pid, "second": True})
                    self.wait_for_window()
                    self.ping.watch(int(self.ping_target()))
                    return
                if time.monotonic() > deadline:
                    self.backtrace(second.pid)
                    raise Finding("hang", f"a second start did not end within {STARTUP_SECONDS:.0f} s")
                self.check_hang()
                time.sleep(0.2)
        finally:
            if second is not self.app.process and second.poll() is None:
                second.kill()
                second.wait()
        reports = [f for f in (os.path.join(self.run_dir, f"{kind}.{second.pid}") for kind in ("asan", "ubsan"))
                   if os.path.exists(f)]
        if reports:
            raise Finding("sanitizer", "second start: " + ", ".join(reports))
        if second.returncode != 0:
            raise Finding("crash", f"a second start ended with status {second.returncode}")

    def backtrace(self, pid):
        path = os.path.join(self.run_dir, "backtrace.txt")
        with open(path, "w") as f:
            subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt"],
                           stdout=f, stderr=subprocess.STDOUT, timeout=300)
        return path

    def ping_target(self):
        """The app's largest window, shown or not (its main window): one
        that lives as long as the process, unlike sheets and dialogs."""
        out = self.desktop.xdotool("search", "--pid", str(self.app.process.pid), timeout=5) or ""
        best, best_area = None, -1
        for wid in out.split():
            geometry = self.desktop.xdotool("getwindowgeometry", "--shell", wid, timeout=5)
            if geometry is None:
                continue
            g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            area = int(g["WIDTH"]) * int(g["HEIGHT"])
            if area > best_area:
                best, best_area = wid, area
        return best

    def wait_for_window(self):
        deadline = time.monotonic() + STARTUP_SECONDS
        while time.monotonic() < deadline:
            self.check_process()
            out = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.app.process.pid), timeout=5)
            if out and out.split():
                return
            time.sleep(0.3)
        backtrace = self.backtrace(self.app.process.pid)
        raise Finding("hang", f"no window within {STARTUP_SECONDS:.0f} s of the start; threads in {backtrace}")

    def start_app(self):
        pid = self.app.start()
        if self.started_at is None:
            self.started_at = time.monotonic()
        self.log({"start": self.app.starts, "pid": pid})
        self.wait_for_window()
        time.sleep(1)
        self.ping.watch(int(self.ping_target()))

    def check_process(self):
        """Raises a finding for a sanitizer report or a crash; returns True
        when the app quit normally."""
        reports = self.app.sanitizer_reports()
        if reports:
            # The report may still be written: let the process end first.
            try:
                self.app.process.wait(60)
            except subprocess.TimeoutExpired:
                self.app.process.kill()
            raise Finding("sanitizer", ", ".join(reports))
        status = self.app.process.poll()
        if status is None:
            return False
        self.ping.watch(0)
        time.sleep(0.5)
        reports = self.app.sanitizer_reports()
        if reports:
            raise Finding("sanitizer", ", ".join(reports))
        if status != 0:
            how = f"signal {-status}" if status < 0 else f"status {status}"
            raise Finding("crash", f"the app ended with {how}")
        return True

    def check_hang(self):
        silent = self.ping.silent_for()
        if silent < HANG_SECONDS:
            return
        # A window that is gone answers nothing: ping another one.
        if self.desktop.xdotool("getwindowname", str(self.ping.window), timeout=5) is None:
            target = self.ping_target()
            if target:
                self.ping.watch(int(target))
                return
        # A sanitizer that is writing its report holds the main thread too.
        time.sleep(2)
        self.check_process()
        if self.ping.silent_for() < HANG_SECONDS:
            return
        backtrace = self.backtrace(self.app.process.pid)
        raise Finding("hang", f"no answer to _NET_WM_PING for {silent:.1f} s; threads in {backtrace}")

    def after_quit(self):
        problems = check_files(self.home, self.baseline)
        if problems:
            raise Finding("check", "\n".join(problems))

    def step(self, restart=True):
        """Notices a finding or a normal quit (then checks and restarts)."""
        if self.check_process():
            self.log({"quit": self.app.starts})
            self.after_quit()
            if restart:
                self.start_app()
        self.check_hang()

    def run_random(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.step()
            self.random_action()
            time.sleep(self.rng.uniform(0.02, 0.2))
            self.step()

    def run_replay(self, entries):
        for index, entry in enumerate(entries):
            if "action" not in entry:
                continue
            if index + 1 < len(entries) and entries[index + 1].get("held"):
                continue
            while time.monotonic() - self.started_at < entry["t"]:
                self.step()
                time.sleep(min(0.1, max(0.0, entry["t"] - (time.monotonic() - self.started_at))))
            self.step()
            self.act({k: v for k, v in entry.items() if k != "t"})
        for _ in range(10):
            self.step()
            time.sleep(0.5)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-sanitize")
    program = os.path.join(build, "bin", "Quellmarch")
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "dbus-run-session", "dbus-send", "gdb"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    for needed in (program, os.path.join(build, "tests/platform/qm_fake_desktop_services"),
                   os.path.join(build, "tests/platform/qm_test_x11_window")):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: build it first (make fuzz-ui)")

    replay = os.environ.get("FUZZ_UI_REPLAY")
    replay_entries = []
    if replay:
        with open(replay, encoding="utf-8") as f:
            replay_entries = [json.loads(line) for line in f if line.strip()]
        header = replay_entries[0]
        seed = header["seed"]
    else:
        seed = int(os.environ.get("FUZZ_UI_SEED") or random.SystemRandom().randrange(1 << 31))
    seconds = float(os.environ.get("FUZZ_UI_SECONDS") or 600)
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    run_dir = os.path.abspath(os.environ.get("FUZZ_UI_OUT") or os.path.join(
        build, "fuzz-ui", f"{stamp}-seed{seed}" + ("-replay" if replay else "")))
    os.makedirs(run_dir)
    home = os.path.join(run_dir, "home")
    log_path = os.path.join(run_dir, "input.log")
    # Every other seed has a panel with a tray, where closing the main
    # window keeps the app running and the tray item opens its panel.
    tray = seed % 2 == 0
    what = f"replaying {replay}" if replay else f"{seconds:.0f} s"
    print(f"fuzz-ui: seed {seed}, {what}, {'with' if tray else 'without'} a tray, in {run_dir}", flush=True)
    log_line(log_path, {"seed": seed, "seconds": seconds, "program": program, "replay": replay, "tray": tray})

    rng = random.Random(seed)
    now = time.time()
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                        "DBUS_SYSTEM_BUS_ADDRESS", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP")}
    shims = os.path.join(run_dir, "bin")
    env.update(
        HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache",
        XDG_STATE_HOME=f"{home}/data/state", XDG_RUNTIME_DIR=f"{home}/run", QUELLMARCH_BRIDGE_DIR=f"{home}/bridge",
        PATH=shims + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
        # Qt's warnings in the app's standard error, not in the system's log.
        QT_FORCE_STDERR_LOGGING="1",
        ASAN_OPTIONS=f"halt_on_error=1:handle_abort=1:detect_leaks=1:log_path={run_dir}/asan",
        UBSAN_OPTIONS=f"halt_on_error=1:print_stacktrace=1:log_path={run_dir}/ubsan",
        LSAN_OPTIONS=f"log_path={run_dir}/asan:suppressions="
        + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt"))
    os.makedirs(f"{home}/run", mode=0o700)
    os.makedirs(f"{home}/config/Quellmarch")
    # Whatever the app hands to the desktop to open is recorded, never opened.
    os.makedirs(shims)
    for opener in ("xdg-open", "xdg-email", "sensible-browser", "x-www-browser"):
        with open(os.path.join(shims, opener), "w") as f:
            f.write(f'#!/bin/sh\necho "{opener} $*" >> "{run_dir}/opened.log"\n')
        os.chmod(os.path.join(shims, opener), 0o755)

    desktop = Desktop(build, run_dir, env, tray)
    ping = PingWatch(desktop.display)
    ping.start()
    app = App(program, run_dir, env)
    report = os.path.join(run_dir, "report.txt")
    driver = Driver(desktop, app, ping, home, run_dir, rng, log_path)
    finding = None
    try:
        # The app creates its store; the history is then written into it.
        write_home_files(home, rng, now)
        driver.baseline = snapshot(home)
        driver.start_app()
        if app.stop() != 0:
            driver.check_process()
        fill_store(f"{home}/data/Quellmarch/Quellmarch.store", rng, now)
        problems = check_files(home, driver.baseline)
        if problems:
            sys.exit("the generated home does not pass its own checks:\n" + "\n".join(problems))
        driver.started_at = None
        driver.start_app()
        if replay:
            driver.run_replay(replay_entries)
        else:
            driver.run_random(seconds)
        status = app.stop()
        driver.log({"end": app.starts, "status": status})
        driver.check_process()
        driver.after_quit()
    except Finding as f:
        finding = f
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", os.path.join(run_dir, "screen.png")], env=env,
                           capture_output=True, timeout=30)
    finally:
        if app.process and app.process.poll() is None:
            app.process.kill()
            app.process.wait()
        ping.stop()
        desktop.stop()

    minutes = (time.monotonic() - driver.started_at) / 60 if driver.started_at else 0
    with open(report, "w") as f:
        # The first start only creates the store.
        f.write(f"seed {seed}\nminutes {minutes:.1f}\nactions {driver.actions}\nstarts {max(app.starts - 1, 0)}\n")
        if finding:
            f.write(f"finding {finding.kind}\n{finding.text}\n")
            for path in sorted(os.listdir(run_dir)):
                if path.startswith(("asan.", "ubsan.")):
                    with open(os.path.join(run_dir, path), errors="replace") as sanitizer:
                        f.write(f"\n--- {path} (first 80 lines)\n" + "".join(sanitizer.readlines()[:80]))
            if app.stderr_path:
                with open(app.stderr_path, errors="replace") as err:
                    f.write("\n--- standard error (last 80 lines)\n" + "".join(err.readlines()[-80:]))
            f.write(f"\nreplay: FUZZ_UI_REPLAY={log_path} python3 scripts/fuzz-ui.py {build}\n")
        else:
            f.write("no finding\n")
    with open(report) as f:
        print(f.read(), end="")
    if not finding:
        shutil.rmtree(home, ignore_errors=True)
    sys.exit(1 if finding else 0)


if __name__ == "__main__":
    main()
