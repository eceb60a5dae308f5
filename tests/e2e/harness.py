"""Runs the built programs as a user would, in a throw-away home folder.

The install folder of that home can hold stand-in convert.exe and mogrify.exe
that record how they were called, or the adapter over the real ImageMagick.
"""
import fcntl
import hashlib
import json
import os
import re
import pty
import select
import struct
import termios
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

DIST = os.environ.get("PIXSHRINK_DIST") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "dist")
PIXSHRINK = os.path.join(DIST, "Pixshrink.exe")
INSTALLER = os.path.join(DIST, "installer")

# A stand-in tool: prints that it ran and appends its call to a log, the
# arguments as raw bytes (latin-1 keeps every byte as one character).
RECORDER = """#!{python}
import json, os, sys
tool = os.path.basename(sys.argv[0])
call = {{"tool": tool,
         "args": [os.fsencode(a).decode("latin-1") for a in sys.argv[1:]],
         "cwd": os.fsencode(os.getcwd()).decode("latin-1")}}
with open(os.environ["PIXSHRINK_TEST_RECORD"], "a") as log:
    log.write(json.dumps(call) + "\\n")
print("[" + tool + " ran]", flush=True)
"""

# A stand-in that records its call as the harness's does, and also what it
# found in PIXSHRINK_NOTES; it notes PIXSHRINK_TEST_GPS copies with a place,
# as the adapter does, and with PIXSHRINK_TEST_HOLD it waits to be stopped.
NOTING_RECORDER = """#!{python}
import json, os, stat, sys, time
notes = os.environ.get("PIXSHRINK_NOTES")
found = None
if notes is not None:
    info = os.lstat(notes)
    found = {{"absolute": os.path.isabs(notes), "mode": stat.S_IMODE(info.st_mode),
              "regular": stat.S_ISREG(info.st_mode), "size": info.st_size}}
call = {{"tool": os.path.basename(sys.argv[0]), "args": sys.argv[1:], "notes": found}}
with open(os.environ["PIXSHRINK_TEST_RECORD"], "a") as log:
    log.write(json.dumps(call) + "\\n")
if notes is not None and os.environ.get("PIXSHRINK_TEST_GPS"):
    fd = os.open(notes, os.O_WRONLY | os.O_APPEND | os.O_NOFOLLOW)
    os.write(fd, ("gps-copies %s\\n" % os.environ["PIXSHRINK_TEST_GPS"]).encode())
    os.close(fd)
hold = os.environ.get("PIXSHRINK_TEST_HOLD")
if hold:
    open(hold, "w").close()
    time.sleep(60)
"""


def drive_terminal(env, cwd, args, act, columns=80):
    """Pixshrink on a real pseudo-terminal, as a terminal emulator starts it
    (Pixshrink in the foreground, TERM set unless `env` says otherwise).
    `act(shown, terminal)` is called after each read with all shown so far
    and the terminal's side, to resize it or type into it. Returns all shown
    and the exit status as a shell sees it."""
    env = dict(env)
    env.setdefault("TERM", "xterm")
    pid, terminal = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        os.chdir(cwd)
        os.execve(PIXSHRINK, [PIXSHRINK] + list(args), env)
    shown = b""
    while True:
        try:
            ready, _, _ = select.select([terminal], [], [], 60)
            chunk = os.read(terminal, 65536) if ready else b""
        except OSError:
            chunk = b""
        if not chunk:
            break
        shown += chunk
        act(shown, terminal)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    return shown, code


def run_on_terminal(env, cwd, args, columns=80, on_output=None):
    """Pixshrink on a pseudo-terminal of `columns` columns; all it showed.
    `on_output`, when given, is called with all shown so far after each read."""
    def act(shown, _terminal):
        if on_output:
            on_output(shown)
    return drive_terminal(env, cwd, args, act, columns)[0]


SIZES = re.compile(r" \([0-9.]+ (?:bytes?|[KMGT]B) of photos, [0-9.]+ (?:bytes?|[KMGT]B) of copies\)")
COPY_LINE = re.compile(r"^[^\n]*: \d+x\d+, [0-9.]+ (?:bytes?|[KMGT]B)\r?\n", re.MULTILINE)


def sizes_left_out(text):
    """The console's text without what the copies came to, which follows the
    encoder of the ImageMagick here: the sizes in a folder's summary and the
    line of each file item's copy ("photo_800.jpg: 800x600, 140 KB")."""
    if isinstance(text, bytes):
        return sizes_left_out(text.decode("utf-8", "surrogateescape")).encode(
            "utf-8", "surrogateescape")
    return COPY_LINE.sub("", SIZES.sub("", text))


def make_image(path, size="200x100", *pattern):
    """An image at exactly `path` (its folder made when missing), drawn by
    `pattern`, ImageMagick's words (xc:steelblue when none). Made under a
    plain name and renamed, since ImageMagick would read % and : in the name
    itself."""
    folder, name = os.path.split(os.fsencode(path))
    if folder:
        os.makedirs(folder, exist_ok=True)
    extension = os.path.splitext(name)[1]
    if not extension[1:].isalnum():
        extension = b".png"
    made = os.path.join(folder, b"made-by-test" + extension)  # the format follows the name
    subprocess.run(["convert", "-size", size, "-seed", "7"] + list(pattern or ["xc:steelblue"]) +
                   [made], check=True)
    os.rename(made, path)


def identify(path, what="%m %wx%h"):
    """What ImageMagick says of an image, by default its format and size, such
    as "JPEG 800x600". Asked from the file's own folder: ImageMagick reads [
    in a path elsewhere as a pattern."""
    folder, name = os.path.split(os.fsencode(path))
    return subprocess.run(["identify", "-format", what, b"./" + name],
                          cwd=folder or None, capture_output=True, check=True).stdout.decode()


def dimensions(path):
    """Format and size of an image, such as "JPEG 800x600"."""
    return identify(path)


def rgb(path, x, y):
    """A pixel's red, green and blue, each 0-255."""
    return tuple(int(v) for v in identify(path, ",".join(
        "%%[fx:int(255*p{%d,%d}.%s+0.5)]" % (x, y, c) for c in "rgb")).split(","))


def psnr(first, second):
    """The PSNR of two images of one size, in dB. ImageMagick 6 prints "43.4"
    or "inf" for identical images; ImageMagick 7 prints "43.4 (0.434)" and
    "0 (0)" for identical ones."""
    result = subprocess.run(["compare", "-metric", "PSNR", first, second, "null:"],
                            capture_output=True, text=True)
    words = result.stderr.split()
    if result.returncode > 1 or not words:
        raise AssertionError("compare failed: " + result.stderr)
    if words[0] == "inf" or words[:2] == ["0", "(0)"]:
        return float("inf")
    return float(words[0])


def colour_near(actual, expected, tolerance=8):
    """Whether two colours are the same but for what JPEG shifts a little."""
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def snapshot(folder, leave_out=None):
    """Every file below `folder` by its bytes (links not followed), but those
    whose path the compiled bytes pattern `leave_out` finds."""
    found = {}
    for top, _, names in os.walk(os.fsencode(folder)):
        for name in names:
            path = os.path.join(top, name)
            if leave_out is not None and leave_out.search(path):
                continue
            if os.path.isfile(path) and not os.path.islink(path):
                found[path] = digest(path)
    return found


def unchanged(before, after):
    """The files of the snapshot `before` as the snapshot `after` has them (a
    removed one as None): equal to `before` when none changed."""
    return {path: after.get(path) for path in before}


def png_chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_png(path, width, height, data, colour_type=2):
    """A PNG of `width` x `height` pixels (colour type 2: RGB, 0: grey) whose
    compressed rows are `data`, written by hand (ImageMagick would refuse to
    make such files)."""
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
                png_chunk(b"IDAT", data) + png_chunk(b"IEND", b""))


def write_png_bomb(path, width, height):
    """A small PNG whose header declares a huge image: zero rows, most of
    them missing."""
    write_png(path, width, height, zlib.compress(b"\0" * (8 * 1024 * 1024), 9))


def children(pid):
    """Processes whose parent is `pid` (started by any of its threads)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat[stat.rfind(")") + 2:].split()[1]) == pid:
                found.append(int(entry))
    return sorted(found)


def latin1(data):
    """Bytes as the recorder stores them."""
    return data.decode("latin-1") if isinstance(data, bytes) else data


class Sandbox:
    """A temporary HOME with Pixshrink's install folder inside it."""

    def __init__(self, test):
        self.root = tempfile.mkdtemp(prefix="pixshrink-e2e-")
        test.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        self.install_dir = os.path.join(self.home, ".local", "share", "pixshrink")
        self.work = os.path.join(self.root, "work")
        self.log = os.path.join(self.root, "calls.log")
        # The system's temporary folder of every run: what a killed run
        # leaves there goes with the sandbox.
        self.temporary = os.path.join(self.root, "tmpdir")
        self.extra_path = None
        os.makedirs(self.install_dir)
        os.makedirs(self.work)
        os.makedirs(self.temporary)

    def env(self):
        env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
        env.update(HOME=self.home, PIXSHRINK_TEST_RECORD=self.log, LC_ALL="C",
                   TMPDIR=self.temporary)
        if self.extra_path:  # tools that a test puts before the system's
            env["PATH"] = self.extra_path + os.pathsep + env["PATH"]
        return env

    def install_recorders(self):
        for tool in ("convert.exe", "mogrify.exe"):
            path = os.path.join(self.install_dir, tool)
            with open(path, "w") as f:
                f.write(RECORDER.format(python=sys.executable))
            os.chmod(path, 0o755)

    def install_noting_recorders(self):
        """Stand-ins that also note copies with a place, as the adapter does
        (NOTING_RECORDER)."""
        for tool in ("convert.exe", "mogrify.exe"):
            path = os.path.join(self.install_dir, tool)
            with open(path, "w") as f:
                f.write(NOTING_RECORDER.format(python=sys.executable))
            os.chmod(path, 0o755)

    def install_adapter(self):
        for tool in ("convert.exe", "mogrify.exe"):
            shutil.copy2(os.path.join(DIST, tool), self.install_dir)

    def write_preferences(self, data):
        with open(self.preferences_path(), "wb") as f:
            f.write(data)

    def preferences_path(self):
        return os.path.join(self.install_dir, "pixshrink_preferences.txt")

    def read_preferences(self):
        with open(self.preferences_path(), "rb") as f:
            return f.read()

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def make_file(self, *parts, data=b"not really an image"):
        path = os.path.join(os.fsencode(self.work), *map(os.fsencode, parts))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run(self, program, args, cwd=None, stdin=b"", timeout=60, merged=False):
        """Runs `program` with byte or text arguments. With `merged`, standard
        error goes into standard output, so the console's order shows."""
        return subprocess.run([program] + list(args), cwd=cwd or self.work, env=self.env(),
                              input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                              timeout=timeout)

    def pixshrink(self, *args, **kwargs):
        return self.run(PIXSHRINK, args, **kwargs)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]


def file_call(item, output, box="800x800"):
    """The arguments that convert.exe gets for one file item."""
    return [latin1(item), "-filter", "catrom", "-resize", box, latin1(output)]


def folder_call(box="800x800", folder="resized"):
    return ["-format", "jpg", "-resize", box, "-path", folder, "*.*"]


class E2ETestCase(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(PIXSHRINK), "build first: " + PIXSHRINK)
        self.box = Sandbox(self)

    def assertStatusTellsWhetherEveryCopyWasMade(self, result):
        """The exit status is 1 exactly when some file got no copy."""
        out = result.stdout + result.stderr
        failed = b": no copy (" in out or b"No copies made" in out
        self.assertEqual(result.returncode, 1 if failed else 0, result.stderr)


ARTEFACTS = os.environ.get("PIXSHRINK_ARTEFACTS") or os.path.normpath(
    os.path.join(DIST, "..", "test-artefacts"))


class VirtualScreen:
    """An Xvfb server on a free display, stopped with the test."""

    def __init__(self, test, size="1024x768x24"):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        test.addCleanup(self.stop)
        with os.fdopen(read_end) as answer:
            number = answer.readline().strip()
        test.assertTrue(number, "Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.server.terminate()
        self.server.wait(timeout=30)

    def screenshot(self, name):
        """Keeps the whole screen as a test artefact and returns its path."""
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, name)
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True)
        return path


def wait_for(condition, what, seconds=60):
    """Polls until `condition()` holds; fails with `what` when it never does."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.2)


class Listener:
    """A TCP server on 127.0.0.1 that counts the connections made to it,
    stopped with the test."""

    def __init__(self, test):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.connections = 0
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()
        test.addCleanup(self.server.close)

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()


STRACE_STRING = r'"((?:[^"\\]|\\.)*)"'


class Traced:
    """What a run did as strace saw it: the programs it started (execve
    calls, failed ones too), the files it opened, and the addresses it
    connected to (other than local sockets)."""

    def __init__(self, log):
        with open(log, encoding="latin-1") as f:
            lines = f.read().splitlines()
        self.programs = [m.group(1) for m in
                         (re.search(r"execve\(" + STRACE_STRING, line) for line in lines) if m]
        self.opened = [m.group(1) for m in
                       (re.search(r"openat\(\w+, " + STRACE_STRING, line) for line in lines) if m]
        self.connections = [line for line in lines if "connect(" in line and
                            not any(local in line for local in ("AF_UNIX", "AF_LOCAL", "resumed>"))]


def traced_run(command, log, **kwargs):
    """Runs `command` (as subprocess.run does) under strace, following every
    process it starts; the result and what strace saw (see Traced)."""
    result = subprocess.run(["strace", "-f", "-qq", "-s", "4096", "-o", log,
                             "-e", "trace=execve,openat,connect"] + list(command), **kwargs)
    return result, Traced(log)


def write_linking_drawings(folder, stem, extensions, links):
    """One SVG per link, each drawing an image that the link names, named
    STEM<N>.<extension> with the extensions taken in turn (a drawing is read
    as one whatever its name says). Returns the names."""
    names = []
    for i, link in enumerate(links):
        name = "%s%d.%s" % (stem, i, extensions[i % len(extensions)])
        with open(os.path.join(folder, name), "w") as f:
            f.write('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
                    'xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="40">'
                    '<image xlink:href="%s" width="40" height="40"/></svg>\n' % link)
        names.append(name)
    return names


def imagemagick_programs():
    """The names under which this system's ImageMagick runs: its tools in
    every folder of the search path and the programs they lead to."""
    names = set()
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        for tool in ("convert", "mogrify", "magick"):
            found = os.path.join(folder, tool)
            if os.path.isfile(found) and os.access(found, os.X_OK):
                names.update({tool, os.path.basename(os.path.realpath(found))})
    return names


# Coders that draw, script, fetch, read other files or documents: never opened.
STRANGERS_CODERS = {"MVG", "MSL", "SVG", "MSVG", "TEXT", "EPHEMERAL", "URL", "HTTP", "HTTPS",
                    "FTP", "PS", "EPS", "PDF", "XPS", "MPC", "MIFF", "INLINE", "FILE"}


def assert_policy_refuses_strangers_formats(test, policy):
    """`policy` (one file's part of `-list policy`, on ImageMagick 6 or 7)
    closes every coder and every helper program, and opens no coder that
    draws, scripts, fetches or reads documents or other files."""
    rules = re.findall(r"Policy: (\w+)\n\s+rights: ([\w ]*?)\s*\n\s+pattern: (\S+)", policy)
    test.assertIn(("Coder", "None", "*"), rules, policy)
    test.assertIn(("Delegate", "None", "*"), rules, policy)
    opened = {pattern for domain, rights, pattern in rules if domain == "Coder" and rights != "None"}
    test.assertEqual(opened & STRANGERS_CODERS, set(), policy)
    test.assertNotIn("*", opened, policy)
    test.assertEqual([r for r in rules if r[0] == "Delegate" and r[1] != "None"], [], policy)
