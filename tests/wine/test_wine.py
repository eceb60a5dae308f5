"""The Windows build under wine, with wine's own command interpreter and a
real ImageMagick 7 for Windows (its magick.exe, installed as ImageMagick's
installer does: a folder under C:\\Program Files and the registry key).

One throw-away prefix and one install for the whole suite, made before its
first test (wineboot is paid once); each test leaves the install as it found
it, so the tests run in any order. Wine gives other 8.3 names than Windows
did, so the folders the programs rely on are laid out with symbolic links:
C:\\PROGRA~1, C:\\PROGRA~1\\PIXSHR~1 and C:\\DOCUME~1. Stand-ins that record
their command line take the adapter's place where the exact texts are checked.
"""
import contextlib
import filecmp
import glob
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import threading
import tempfile
import time
import sys
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_colour as colour  # noqa: E402  (its fixtures and checks)
from harness import (assert_policy_refuses_strangers_formats, colour_near,  # noqa: E402
                     identify, make_image, rgb, sizes_left_out, snapshot, unchanged,
                     write_linking_drawings, write_png_bomb)

BUILD = os.environ.get("PIXSHRINK_WINDOWS_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build-windows")
DIST = os.path.join(BUILD, "dist")
RECORDER = os.path.join(BUILD, "test-tools", "recorder.exe")
MAGICK = os.environ.get("PIXSHRINK_WINDOWS_MAGICK") or os.path.join(
    BUILD, "imagemagick-windows", "magick.exe")
SHIPPED = ["convert.exe", "Pixshrink.exe", "mogrify.exe", "pixshrink_preferences.txt",
           "Shortcut to Pixshrink.exe.lnk"]
# Beside the adapter in the shipped folder, for CMYK sources without a profile.
PROFILES = ["cmyk.icc"]
PIXSHRINK = "C:\\PROGRA~1\\PIXSHR~1\\Pixshrink.exe"
INSTALL = "C:\\Program Files\\Pixshrink\\"
IMAGEMAGICK = "C:\\Program Files\\ImageMagick-7.0.8-Q16"
ARTEFACTS = os.environ.get("PIXSHRINK_ARTEFACTS") or os.path.join(BUILD, "test-artefacts")
PREFIX = {}  # the suite's paths and environment, made by setUpModule


def setUpModule():
    if not os.path.isfile(MAGICK):
        raise unittest.SkipTest("no ImageMagick for Windows at %s: scripts/windows-imagemagick "
                                "fetches it" % MAGICK)
    root = tempfile.mkdtemp(prefix="pixshrink-wine-")
    # Registered at once, so that a set-up that fails half-way leaves nothing.
    unittest.addModuleCleanup(shutil.rmtree, root, True)
    home = os.path.join(root, "home")
    os.makedirs(os.path.join(home, "Desktop"))  # wine links the user's desktop here
    # Wine 10 writes a complaint into every output where no login session made
    # the runtime folder (CI, a chroot): the suite makes one of its own.
    runtime = os.path.join(root, "runtime")
    os.mkdir(runtime, 0o700)
    # LC_ALL: wine reads the names of files and arguments as UTF-8.
    env = dict(os.environ, HOME=home, WINEPREFIX=os.path.join(root, "prefix"),
               WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64",
               LC_ALL="C.UTF-8", PIXSHRINK_TEST_RECORD="C:\\calls.log",
               XDG_RUNTIME_DIR=runtime)
    env.pop("DISPLAY", None)
    PREFIX.update(root=root, env=env, drive_c=os.path.join(root, "prefix", "drive_c"))
    os.makedirs(env["WINEPREFIX"])
    unittest.addModuleCleanup(remove_wine_server_folder, env["WINEPREFIX"])
    unittest.addModuleCleanup(subprocess.run, ["wineserver", "-k"], env=env, timeout=60)
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=600,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    drive_c = PREFIX["drive_c"]
    os.symlink("Program Files", os.path.join(drive_c, "PROGRA~1"))
    os.symlink("Pixshrink", os.path.join(drive_c, "Program Files", "PIXSHR~1"))
    os.symlink("users", os.path.join(drive_c, "DOCUME~1"))
    os.makedirs(os.path.join(drive_c, "pics", "dir"))

    os.makedirs(host(IMAGEMAGICK))
    shutil.copy(MAGICK, host(IMAGEMAGICK + "\\magick.exe"))
    subprocess.run(["wine", "reg", "add", "HKLM\\SOFTWARE\\ImageMagick\\Current", "/v", "BinPath",
                    "/t", "REG_SZ", "/d", IMAGEMAGICK, "/f", "/reg:64"], env=env, check=True,
                   timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=600)

    # The shipped folder as a user unpacks it.
    shipped = os.path.join(root, "shipped")
    shutil.copytree(DIST, shipped)
    PREFIX["shipped"] = shipped
    # The install every test starts from; what the installer said is checked below.
    PREFIX["installed"] = wine("installer.exe", cwd=shipped)


def remove_wine_server_folder(prefix):
    """The wine server's folder of the prefix, which outlives the server:
    /tmp/.wine-UID/server-DEV-INODE (wine 8) or /tmp/wine-XXXXXX/server-DEV-INODE
    (wine 10, which cannot be given another TMPDIR). Only this prefix's goes."""
    info = os.stat(prefix)
    name = "server-%x-%x" % (info.st_dev, info.st_ino)
    for top in glob.glob("/tmp/wine-*") + glob.glob("/tmp/.wine-%d" % os.getuid()):
        server = os.path.join(top, name)
        if os.path.isdir(server) and os.lstat(top).st_uid == os.getuid():
            shutil.rmtree(server, ignore_errors=True)
            with contextlib.suppress(OSError):
                os.rmdir(top)  # only when nothing else is in it


def wine_version():
    """(major, minor) of the wine here: "wine-10.0 (Debian 10.0~repack-6)" is (10, 0)."""
    words = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                           env=PREFIX["env"], timeout=60).stdout
    match = re.search(r"wine-(\d+)\.(\d+)", words)
    return (int(match.group(1)), int(match.group(2))) if match else (0, 0)


def host(windows_path):
    """The file in the prefix that a C:\\ path names."""
    return os.path.join(PREFIX["drive_c"], *windows_path[3:].split("\\"))


def wine(*args, cwd=None, env=None, input=None):
    """env: variables added to the suite's; input: bytes for standard input."""
    result = subprocess.run(["wine"] + list(args), cwd=cwd or PREFIX["root"],
                            env=dict(PREFIX["env"], **(env or {})), input=input,
                            stdin=None if input is not None else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def notes_folder():
    """The user's %TEMP%, where Pixshrink makes its notes file."""
    _, temporary = wine("cmd", "/c", "echo %TEMP%")
    return host(temporary.strip())


def notes_files():
    """The names of Pixshrink's notes files there."""
    return {name for name in os.listdir(notes_folder()) if name.startswith("pixshrink-notes-")}


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


def recorded_calls():
    """(tool, working folder, command line) of each stand-in call, then forgets them."""
    log = host("C:\\calls.log")
    if not os.path.exists(log):
        return []
    with open(log, encoding="utf-8") as f:
        calls = [tuple(line.rstrip("\n").split("\t", 2)) for line in f]
    os.remove(log)
    return calls


@contextlib.contextmanager
def recording_tools():
    """The stand-ins in place of the installed convert.exe and mogrify.exe."""
    saved = os.path.join(PREFIX["root"], "saved-tools")
    os.makedirs(saved, exist_ok=True)
    for tool in ("convert.exe", "mogrify.exe"):
        shutil.move(host(INSTALL + tool), os.path.join(saved, tool))
        shutil.copy(RECORDER, host(INSTALL + tool))
    recorded_calls()
    try:
        yield
    finally:
        for tool in ("convert.exe", "mogrify.exe"):
            shutil.move(os.path.join(saved, tool), host(INSTALL + tool))


@contextlib.contextmanager
def preferences(content):
    path = host(INSTALL + "pixshrink_preferences.txt")
    with open(path, "rb") as f:
        shipped = f.read()
    if content is not None:
        with open(path, "wb") as f:
            f.write(content)
    mode = os.stat(path).st_mode
    try:
        yield path
    finally:
        # Whatever the test did to it (wine keeps "read-only" as missing
        # write bits), the next test starts from the shipped file.
        os.chmod(path, mode)
        with open(path, "wb") as f:
            f.write(shipped)


class UnderWine(unittest.TestCase):
    """The installer, then the installed programs."""

    def test_installer_puts_the_files_in_place(self):
        self.assertEqual(sorted(os.listdir(DIST)), sorted(SHIPPED + PROFILES + ["installer.exe"]))
        status, out = PREFIX["installed"]
        # Wine's set finds no user name, so the desktop it names does not
        # resolve: that step fails, the rest is done, and the status says so.
        self.assertEqual(status, 1, out)
        self.assertIn("Path not found.", out)
        self.assertIn("Pixshrink is not installed completely: 1 step failed (see above).", out)
        ours = [line for line in out.split("\n") if line.startswith(("mkdir ", "copy "))]
        self.assertEqual(ours, [
            'mkdir "C:\\Program files\\Pixshrink"',
            'copy "convert.exe" "C:\\PROGRA~1\\PIXSHR~1\\convert.exe"',
            'copy "Pixshrink.exe" "C:\\PROGRA~1\\PIXSHR~1\\Pixshrink.exe"',
            'copy "mogrify.exe" "C:\\PROGRA~1\\PIXSHR~1\\mogrify.exe"',
            'copy "pixshrink_preferences.txt" "C:\\PROGRA~1\\PIXSHR~1\\pixshrink_preferences.txt"',
            'copy "Shortcut to Pixshrink.exe.lnk" '
            '"C:\\PROGRA~1\\PIXSHR~1\\Shortcut to Pixshrink.exe.lnk"',
            # Wine's set takes "username " with its blank as the name and finds
            # nothing, so the documented fallback applies: no user name.
            'copy "Shortcut to Pixshrink.exe.lnk" "C:\\DOCUME~1\\\\Desktop\\Pixshrink.exe.lnk"',
        ])
        for name in SHIPPED:
            self.assertTrue(filecmp.cmp(os.path.join(PREFIX["shipped"], name),
                                        host(INSTALL + name), shallow=False), name)
        self.assertFalse(os.path.exists(os.path.join(PREFIX["shipped"], "user.txt")))
        with open(host(INSTALL + "pixshrink_preferences.txt"), "rb") as f:
            self.assertEqual(f.read(), b"800\r\nresized\r\n")

    def test_dropped_files_and_folders_with_imagemagick(self):
        h = host("C:\\h")
        # Decoys: what a name outside the code page, a wildcard or %OS% would
        # have turned into. Each source has its own size, so a copy tells
        # which file was read.
        make_image(os.path.join(h, "omega.jpg"), "300x400", "xc:red")
        for decoy in ("ab.jpg", "cd.jpg"):
            make_image(os.path.join(h, decoy), "40x40", "xc:black")
        make_image(os.path.join(h, "Windows_NT.jpg"), "100x100", "xc:black")
        make_image(os.path.join(h, "photo.jpg"), "1632x1224", "-seed", "3", "plasma:fractal")
        make_image(os.path.join(h, "Ωmega.jpg"), "400x300", "xc:blue")
        make_image(os.path.join(h, "日本.jpg"), "500x250", "xc:green")
        make_image(os.path.join(h, "%OS%.jpg"), "600x300", "xc:yellow")
        # Transparent but for a red disc in the middle.
        make_image(os.path.join(h, "clear.png"), "400x200", "xc:none", "-fill", "red",
                   "-draw", "circle 200,100 200,160")
        make_image(os.path.join(h, "anim.gif"), "200x100", "xc:red", "xc:blue", "xc:green")
        folder = os.path.join(h, "Фото")
        make_image(os.path.join(folder, "Ωmega.jpg"), "400x300", "xc:blue")
        make_image(os.path.join(folder, "日本.png"), "500x250", "xc:green")
        make_image(os.path.join(folder, "-x.jpg"), "320x160", "xc:gray")
        make_image(os.path.join(folder, "z.jpg"), "160x320", "xc:gray")
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not an image\n")
        before = files_under(h)

        items = ["C:\\h\\photo.jpg", "C:\\h\\Ωmega.jpg", "C:\\h\\日本.jpg", "C:\\h\\%OS%.jpg",
                 "C:\\h\\clear.png", "C:\\h\\anim.gif", "C:\\h\\Фото"]
        status, out = wine(PIXSHRINK, *items)
        self.assertEqual(status, 1, out)  # notes.txt got no copy
        for item in items:
            self.assertIn("converting: " + item + "\n", out)
        self.assertIn("notes.txt: no copy", out)

        copies = {  # copy -> its format and size
            "photo_800.jpg": "JPEG 800x600",
            "Ωmega_800.jpg": "JPEG 800x600",
            "日本_800.jpg": "JPEG 800x400",
            "%OS%_800.jpg": "JPEG 800x400",
            "clear_800.jpg": "JPEG 800x400",
            "anim_800.jpg": "JPEG 800x400",
            os.path.join("Фото", "resized", "Ωmega.jpg"): "JPEG 800x600",
            os.path.join("Фото", "resized", "日本.jpg"): "JPEG 800x400",
            os.path.join("Фото", "resized", "-x.jpg"): "JPEG 800x400",
            os.path.join("Фото", "resized", "z.jpg"): "JPEG 400x800",
        }
        self.assertEqual(files_under(h), sorted(before + list(copies)))
        for copy, expected in copies.items():
            self.assertEqual(identify(os.path.join(h, copy)), expected, copy)
        def assert_near(path, x, y, expected):
            got = rgb(os.path.join(h, path), x, y)
            self.assertTrue(colour_near(got, expected), (path, got))

        assert_near("Ωmega_800.jpg", 400, 300, (0, 0, 255))
        assert_near("clear_800.jpg", 1, 1, (255, 255, 255))  # transparency on white
        assert_near("clear_800.jpg", 400, 200, (255, 0, 0))
        assert_near("anim_800.jpg", 400, 200, (255, 0, 0))  # the first frame

    def test_a_bomb_and_a_damaged_photo_cost_only_themselves(self):
        # A 30000x30000 PNG of a few KB: refused from its header (ImageMagick 7
        # for Windows has no limits of its own and would take 10 GB), and a
        # damaged photo among good ones in a batch.
        folder = host("C:\\b\\album")
        os.makedirs(folder)
        write_png_bomb(os.path.join(folder, "bomb.png"), 30000, 30000)
        good = []
        for i in range(10):
            name = "p%02d.%s" % (i, ("jpg", "png")[i % 2])
            make_image(os.path.join(folder, name), "%dx300" % (400 + 10 * i), "plasma:fractal")
            good.append(name[:-4] + ".jpg")
        with open(os.path.join(folder, "p03b.jpg"), "wb") as f:
            f.write(b"\xff\xd8" + b"\0" * 3000)
        copies = re.compile(rb"/resized/")
        before = snapshot(folder, leave_out=copies)

        status, out = wine(PIXSHRINK, "C:\\b\\album")

        self.assertIn("bomb.png: no copy (too large for ImageMagick's limits here)", out)
        self.assertIn("p03b.jpg: no copy (", out)
        self.assertIn("10 copies in album\\resized; 2 files got none.", sizes_left_out(out))
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "resized"))), sorted(good))
        for name in good:
            self.assertEqual(identify(os.path.join(folder, "resized", name)).split()[0], "JPEG")
        self.assertEqual(snapshot(folder, leave_out=copies), before)

    def test_svg_bombs_cost_only_themselves(self):
        # ImageMagick 7 for Windows renders SVG itself and heeds no time limit
        # of its own there: a 2.4 KB SVG of nested <use> elements named like
        # a photo, and billion laughs, ran for minutes. The adapter ends each
        # when it has had its time (made short here), and the photos of the
        # same batch keep their copies.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
        from test_limits import BILLION_LAUGHS, SELF_LINK, USE_BOMB
        seconds = 8
        folder = host("C:\\b\\holiday")
        os.makedirs(folder)
        good = []
        for i in range(4):
            make_image(os.path.join(folder, "p%d.jpg" % i), "400x300", "plasma:fractal")
            good.append("p%d.jpg" % i)
        for name, data in (("holiday.jpg", USE_BOMB), ("laughs.svg", BILLION_LAUGHS),
                           ("self.msvg", SELF_LINK)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        before = snapshot(folder, leave_out=re.compile(rb"/resized/"))

        started = time.monotonic()
        status, out = wine(PIXSHRINK, "C:\\b\\holiday",
                           env={"PIXSHRINK_SECONDS_PER_IMAGE": str(seconds)})
        took = time.monotonic() - started

        self.assertEqual(sorted(os.listdir(os.path.join(folder, "resized"))), sorted(good), out)
        for name in ("holiday.jpg", "laughs.svg", "self.msvg"):
            said = [line for line in out.splitlines() if line.startswith(name + ": no copy (")]
            self.assertEqual(len(said), 1, out)
            self.assertNotIn("disk", said[0])  # ImageMagick 7 ends well and writes nothing
            if name != "self.msvg":
                self.assertNotIn("damaged", said[0])
        self.assertIn("4 copies in holiday\\resized; 3 files got none.", sizes_left_out(out))
        # Each bomb is given up once, when it has had its time.
        self.assertLess(took, 2 * seconds + 60, out)
        self.assertEqual(snapshot(folder, leave_out=re.compile(rb"/resized/")), before)

    def test_exact_command_texts(self):
        root = "Z:" + PREFIX["root"].replace("/", "\\")
        with recording_tools():
            status, out = wine(PIXSHRINK, "C:\\pics\\a.b.jpg", "C:\\pics\\dir",
                               "C:\\My Pictures\\x y.png", "C:\\h\\%OS%.jpg",
                               "C:\\h\\Ωmega.jpg")
            calls = recorded_calls()
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "converting: C:\\pics\\a.b.jpg\n[convert.exe ran]\n"
                              "converting: C:\\pics\\dir\n[mogrify.exe ran]\n"
                              "converting: C:\\My Pictures\\x y.png\n[convert.exe ran]\n"
                              "converting: C:\\h\\%OS%.jpg\n[convert.exe ran]\n"
                              "converting: C:\\h\\Ωmega.jpg\n[convert.exe ran]\n")
        self.assertEqual(calls, [
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\pics\\a.b.jpg" -filter catrom '
             '-resize 800x800 "C:\\pics\\a.b_800.jpg"'),
            ("mogrify.exe", "C:\\pics\\dir",
             "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -path resized *.*"),
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\My Pictures\\x y.png" -filter catrom '
             '-resize 800x800 "C:\\My Pictures\\x y_800.jpg"'),
            # Nothing expanded: ImageMagick reads %% in an output name as one %.
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\h\\%OS%.jpg" -filter catrom '
             '-resize 800x800 "C:\\h\\%%OS%%_800.jpg"'),
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\h\\Ωmega.jpg" -filter catrom '
             '-resize 800x800 "C:\\h\\Ωmega_800.jpg"'),
        ])
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\resized")))

    def test_preferences_come_from_the_install_folder(self):
        with preferences(b"640\r\nthumbs\r\n"), recording_tools():
            status, _ = wine(PIXSHRINK, "C:\\pics\\b.png", "C:\\pics\\dir")
            calls = recorded_calls()
        self.assertEqual(status, 0)
        self.assertTrue(calls[0][2].endswith('-resize 640x640 "C:\\pics\\b_640.jpg"'), calls)
        self.assertTrue(calls[1][2].endswith("-resize 640x640 -path thumbs *.*"), calls)
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\thumbs")))

    def sharing_folder(self):
        """C:\\sharing with photo.jpg and dir, gone with the test."""
        os.makedirs(host("C:\\sharing\\dir"))
        self.addCleanup(shutil.rmtree, host("C:\\sharing"), True)

    def test_options_before_the_dropped_paths_are_in_every_command(self):
        # A shortcut's target with options: the dropped paths come after them.
        root = "Z:" + PREFIX["root"].replace("/", "\\")
        self.sharing_folder()
        with preferences(b"640\r\nthumbs\r\n"), recording_tools():
            status, out = wine(PIXSHRINK, "--under", "300KB", "--no-metadata",
                               "C:\\sharing\\photo.jpg", "C:\\sharing\\dir")
            calls = recorded_calls()
            self.assertEqual((status, out), (0, "converting: C:\\sharing\\photo.jpg\n"
                                                "[convert.exe ran]\n"
                                                "converting: C:\\sharing\\dir\n[mogrify.exe ran]\n"))
            self.assertEqual(calls, [
                ("convert.exe", root,
                 'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\sharing\\photo.jpg" -filter catrom '
                 '-resize 640x640 -define jpeg:extent=300000 -strip "C:\\sharing\\photo_640.jpg"'),
                ("mogrify.exe", "C:\\sharing\\dir",
                 "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 640x640 "
                 "-define jpeg:extent=300000 -strip -path thumbs *.*")])
            status, out = wine(PIXSHRINK, "--box", "1920", "C:\\sharing\\photo.jpg")
            self.assertEqual(status, 0, out)
            self.assertEqual(recorded_calls()[0][2].split(" ", 2)[2],
                             '-filter catrom -resize 1920x1920 "C:\\sharing\\photo_1920.jpg"')
            # A wrong option: one line, status 2, nothing run.
            status, out = wine(PIXSHRINK, "--under", "12XB", "C:\\sharing\\dir")
            self.assertEqual((status, recorded_calls()), (2, []))
            self.assertEqual(out, "Pixshrink.exe: --under 12XB: the size is a number with KB, MB, "
                                  "KiB or MiB, or a number of bytes, such as 300KB or 1.5MB\n")

    def test_copies_that_show_a_place_are_said_once_and_the_notes_file_goes(self):
        before = notes_files()  # a run killed by an earlier test leaves its own
        self.sharing_folder()
        cases = [  # options, the run's last line
            ([], "2 copies show where they were taken (--no-metadata leaves that out)."),
            (["--no-metadata"], "[mogrify.exe ran]"),
        ]
        for options, last in cases:
            with self.subTest(options=options), recording_tools():
                status, out = wine(PIXSHRINK, *options, "C:\\sharing\\photo.jpg",
                                   "C:\\sharing\\dir", env={"PIXSHRINK_TEST_GPS": "1"})
                recorded_calls()
                self.assertEqual(status, 0, out)
                self.assertEqual(out.splitlines()[-1], last, out)
                self.assertEqual(notes_files(), before)

    def test_copies_for_sharing_with_imagemagick_for_windows(self):
        folder = host("C:\\sharing-real")
        self.addCleanup(shutil.rmtree, folder, True)
        os.makedirs(os.path.join(folder, "album"))
        # Fine detail, as a sharp photo has: its usual copy is over 300 KB.
        detail = os.path.join(folder, "detail.png")
        subprocess.run(["convert", "-size", "1000x750", "-seed", "5", "plasma:fractal",
                        "-attenuate", "1.5", "+noise", "Gaussian", detail], check=True)
        photos = ["photo.jpg", os.path.join("album", "a.jpg"), os.path.join("album", "b.jpg")]
        for name in photos:
            path = os.path.join(folder, name)
            subprocess.run(["convert", detail, "-quality", "92", path], check=True)
            subprocess.run(["exiftool", "-q", "-overwrite_original", "-Make=TestCam",
                            "-GPSLatitude=48.85", "-GPSLatitudeRef=N", "-GPSLongitude=2.35",
                            "-GPSLongitudeRef=E", path], check=True)
        os.remove(detail)

        def shown_in(copy, *tags):
            return subprocess.run(["exiftool", "-s", "-s", "-s"] + ["-" + t for t in tags] +
                                  [copy], capture_output=True, text=True, check=True).stdout

        status, out = wine(PIXSHRINK, "--under", "300KB", "--no-metadata",
                           "C:\\sharing-real\\photo.jpg", "C:\\sharing-real\\album")
        self.assertEqual(status, 0, out)
        copies = [os.path.join(folder, "photo_800.jpg")] + [
            os.path.join(folder, "album", "resized", n) for n in ("a.jpg", "b.jpg")]
        for copy in copies:
            self.assertEqual(identify(copy), "JPEG 800x600", out)
            self.assertLessEqual(os.path.getsize(copy), 300000, copy)
            self.assertGreater(os.path.getsize(copy), 200000, copy)  # not needlessly small
            self.assertEqual(shown_in(copy, "GPSLatitude", "GPSLongitude", "Make"), "", copy)
        self.assertIn(", to stay under 300 KB)\n", out)
        self.assertIn("2 copies in album\\resized, each under 300 KB (", out)
        self.assertNotIn("taken", out)

        # Kept, the place is said once, at the end.
        status, out = wine(PIXSHRINK, "--under", "300KB", "C:\\sharing-real\\photo.jpg")
        self.assertEqual(status, 0, out)
        self.assertNotEqual(shown_in(copies[0], "GPSLatitude"), "")
        self.assertEqual(out.splitlines()[-1],
                         "1 copy shows where it was taken (--no-metadata leaves that out).")

    def test_settings_menu_in_a_terminal(self):
        tmux = ["tmux", "-S", os.path.join(PREFIX["root"], "tmux-wine")]
        env_words = " ".join("%s='%s'" % (k, PREFIX["env"][k]) for k in (
            "HOME", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LC_ALL"))
        command = "cd '%s' && env -u DISPLAY %s wine '%s'; echo \"EXIT=$?\"; sleep 60" % (
            PREFIX["root"], env_words, PIXSHRINK)
        subprocess.run(tmux + ["new-session", "-d", "-x", "100", "-y", "50", command],
                       check=True, env=PREFIX["env"])
        self.addCleanup(subprocess.run, tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        saved = self.enterContext(preferences(None))

        def screen():
            return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                                  text=True).stdout

        def wait_for(text, timeout=60):
            deadline = time.monotonic() + timeout
            while text not in screen():
                self.assertLess(time.monotonic(), deadline, "no %r in:\n%s" % (text, screen()))
                time.sleep(0.2)

        def press(*keys):
            subprocess.run(tmux + ["send-keys"] + list(keys), check=True)

        wait_for("4. Quit")
        press("2")
        wait_for("Enter new size (e.g. 500, not 500x500):")  # the pane drops trailing blanks
        press("640", "Enter")
        wait_for("Is 640 correct (y/n)?")
        press("y")
        wait_for("Preferences updated.")
        press("x")  # the pause
        wait_for("2. Change output size (640x640)")
        press("3")
        wait_for("Enter new directory:")
        press("-l", "Фото_résumé")
        press("Enter")
        wait_for("Is Фото_résumé correct (y/n)?")
        press("y")
        wait_for("Preferences updated.")
        press("x")
        wait_for("3. Change output directory (Фото_résumé)")
        press("4")
        wait_for("EXIT=0")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), "640\r\nФото_résumé\r\n".encode())

        # A dropped folder then gets that subfolder, made by the interpreter's mkdir.
        folder = host("C:\\menu-drop")
        make_image(os.path.join(folder, "a.jpg"), "1000x500", "xc:blue")
        status, out = wine(PIXSHRINK, "C:\\menu-drop")
        self.assertEqual(status, 0, out)
        self.assertEqual(identify(os.path.join(folder, "Фото_résumé", "a.jpg")), "JPEG 640x320")

    def test_a_file_dropped_on_the_desktop_shortcut(self):
        # Wine's set finds no user name (above), so the shortcut goes where the
        # installer puts it on Windows.
        user = next(name for name in os.listdir(host("C:\\users")) if name != "Public")
        desktop_link = "C:\\users\\%s\\Desktop\\Pixshrink.exe.lnk" % user
        shutil.copy(host(INSTALL + "Shortcut to Pixshrink.exe.lnk"), host(desktop_link))
        make_image(host("C:\\drop\\dropped photo.jpg"), "900x1200", "xc:orange")
        status, out = wine("start", "/wait", desktop_link, "C:\\drop\\dropped photo.jpg")
        # Wine 10's start keeps no handle of a program started through a
        # shortcut: it waits for nothing and reports a status of its own
        # making. The program's end is waited for here, and its copy tells.
        subprocess.run(["wineserver", "-w"], env=PREFIX["env"], timeout=120)
        if wine_version() < (10,):
            self.assertEqual(status, 0, out)
        self.assertEqual(identify(host("C:\\drop\\dropped photo_800.jpg")), "JPEG 600x800")

    def test_windows_names_and_unicode_case_in_a_folder(self):
        folder = host("C:\\names")
        for name, size in (("\u00c4pfel.png", "400x100"), ("\u00e4pfel.gif", "100x400"),
                           ("\u03a9.png", "400x300"), ("\u03c9.png", "300x400"),
                           ("ok.jpg", "200x100")):
            make_image(os.path.join(folder, name), size, "xc:red")
        # Names a Windows program cannot open as given; made from the Linux side.
        for name in ("CON.jpg", "aux.png", "trail.jpg.", "space.jpg "):
            shutil.copy(os.path.join(folder, "ok.jpg"), os.path.join(folder, name))
        saved = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                saved[name] = f.read()

        status, out = wine(PIXSHRINK, "C:\\names")

        self.assertEqual(status, 1, out)  # some files got no copy
        for name in ("CON.jpg", "aux.png"):
            self.assertIn("%s: no copy (Windows programs cannot open a file named after a device"
                          % name, out)
        for name in ("trail.jpg.", "space.jpg "):
            self.assertIn("%s: no copy (Windows programs cannot open a name that ends in a dot "
                          "or a space)" % name, out)
        self.assertIn("\u00e4pfel.gif: copy named \u00e4pfel (2).jpg, since \u00e4pfel.jpg is "
                      "the copy of \u00c4pfel.png", out)
        self.assertIn("5 copies in names\\resized; 4 files got none.", sizes_left_out(out))
        copies = {"\u00c4pfel.jpg": "JPEG 800x200", "\u00e4pfel (2).jpg": "JPEG 200x800",
                  "\u03a9.jpg": "JPEG 800x600", "\u03c9 (2).jpg": "JPEG 600x800",
                  "ok.jpg": "JPEG 800x400"}
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "resized"))), sorted(copies))
        for copy, expected in copies.items():
            self.assertEqual(identify(os.path.join(folder, "resized", copy)), expected, copy)
        for name, data in saved.items():
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_reasons_from_imagemagick_7(self):
        folder = host("C:\\reasons")
        os.makedirs(folder)
        files = {  # name, its bytes, the reason shown
            "notes.txt": (b"day one\r\n", "not an image"),
            "IMG_0002.xmp": (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"></x:xmpmeta>', "not an image"),
            # Read by its wide name: a name outside the code page is no exception.
            "\u03a9mega.xmp": (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"></x:xmpmeta>', "not an image"),
            "page.jpg": (b"<!DOCTYPE html><html></html>", "not an image"),
            "clip.MOV": (b"\0\0\0\x14ftypqt  \0\0\2\0qt  " + bytes(64), "a video, not an image"),
            "IMG_0003.CR2": (b"II*\0\x10\0\0\0CR\x02\0" + bytes(4000),
                             "a camera raw file that the ImageMagick here cannot read"),
            # Bytes that name no reader the adapter allows: a document is no image.
            "thing.xyz": (bytes(range(1, 256)) * 8, "not an image"),
            "report.docx": (b"PK\x03\x04" + bytes(range(256)) * 8, "not an image"),
            "broken.bmp": (b"BM" + bytes(range(7, 256)) * 8, "damaged or unreadable image"),
            "empty.png": (b"", "empty file"),
        }
        for name, (data, _) in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        make_image(os.path.join(folder, "photo.jpg"), "400x300", "xc:blue")

        status, out = wine(PIXSHRINK, "C:\\reasons")

        self.assertEqual(status, 1, out)  # some files got no copy
        for name, (_, reason) in files.items():
            self.assertIn("%s: no copy (%s)\n" % (name, reason), out)
        self.assertIn("1 copy in reasons\\resized; 10 files got none.", sizes_left_out(out))
        self.assertEqual(os.listdir(os.path.join(folder, "resized")), ["photo.jpg"])
        for name, (data, _) in files.items():
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_file_items_never_replace_a_dropped_file_nor_share_a_copy(self):
        h = host("C:\\items")
        make_image(os.path.join(h, "beach.png"), "300x200", "xc:red")
        make_image(os.path.join(h, "beach_800.jpg"), "1200x1200", "xc:blue")
        make_image(os.path.join(h, "\u00c4pfel.png"), "400x100", "xc:green")
        make_image(os.path.join(h, "\u00e4pfel.gif"), "100x400", "xc:green")
        saved = {}
        for name in os.listdir(h):
            with open(os.path.join(h, name), "rb") as f:
                saved[name] = f.read()

        status, out = wine(PIXSHRINK, "C:\\items\\beach.png", "C:\\items\\beach_800.jpg",
                           "C:\\items\\\u00c4pfel.png", "C:\\items\\\u00e4pfel.gif")

        self.assertEqual(status, 0, out)
        self.assertIn("copy named C:\\items\\beach_800 (2).jpg, since C:\\items\\beach_800.jpg "
                      "is a dropped file\n", out)
        copies = {"beach_800 (2).jpg": "JPEG 800x533", "beach_800_800.jpg": "JPEG 800x800",
                  "\u00c4pfel_800.jpg": "JPEG 800x200", "\u00e4pfel_800 (2).jpg": "JPEG 200x800"}
        self.assertEqual(sorted(os.listdir(h)), sorted(list(saved) + list(copies)))
        for copy, expected in copies.items():
            self.assertEqual(identify(os.path.join(h, copy)), expected, copy)
        for name, data in saved.items():
            with open(os.path.join(h, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

        # The same folder by another path (a link to it): the same dropped file.
        os.symlink("items", host("C:\\linked"))
        status, out = wine(PIXSHRINK, "C:\\linked\\beach.png", "C:\\items\\beach_800.jpg")

        self.assertEqual(status, 0, out)
        self.assertIn("copy named C:\\linked\\beach_800 (2).jpg, since C:\\linked\\beach_800.jpg "
                      "is a dropped file\n", out)
        self.assertEqual(sorted(os.listdir(h)), sorted(list(saved) + list(copies)))
        for name, data in saved.items():
            with open(os.path.join(h, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_copies_go_only_where_they_belong_and_replace_only_copies(self):
        # The user's photos, which a folder from a stranger links to.
        pictures = host("C:\\links\\Pictures")
        make_image(os.path.join(pictures, "IMG_0001.jpg"), "600x400", "plasma:fractal")
        for album, link in (("out", "../Pictures"), ("in", "sub")):
            make_image(host("C:\\links\\%s\\IMG_0001.jpg" % album), "300x200", "xc:red")
            os.symlink(link, host("C:\\links\\%s\\resized" % album))
        os.makedirs(host("C:\\links\\in\\sub"))
        # The user's own photos under the copies' names.
        make_image(host("C:\\links\\in\\sub\\photo.jpg"), "1600x1200", "plasma:fractal")
        make_image(host("C:\\links\\in\\photo.png"), "400x200", "xc:blue")
        make_image(host("C:\\links\\a_800.jpg"), "1600x1200", "plasma:fractal")
        make_image(host("C:\\links\\a.png"), "400x200", "xc:green")
        before = snapshot(host("C:\\links"))

        for run in (1, 2):  # the second replaces the copies of the first only
            status, out = wine(PIXSHRINK, "C:\\links\\out", "C:\\links\\in",
                               "C:\\links\\a.png")

            self.assertEqual(status, 1, out)
            self.assertIn("No copies made in resized: it is a link to C:\\links\\Pictures, "
                          "outside this folder, and copies could replace files there.\n", out)
            self.assertIn("photo.png: copy named photo (2).jpg, since photo.jpg is not a copy "
                          "of Pixshrink's\n", out)
            self.assertIn("C:\\links\\a.png: copy named C:\\links\\a_800 (2).jpg, since "
                          "C:\\links\\a_800.jpg is not a copy of Pixshrink's\n", out)
            self.assertEqual(unchanged(before, snapshot(host("C:\\links"))), before)
            self.assertEqual(os.listdir(pictures), ["IMG_0001.jpg"])
            self.assertEqual(sorted(os.listdir(host("C:\\links\\in\\sub"))),
                             ["IMG_0001.jpg", "photo (2).jpg", "photo.jpg"])
            self.assertEqual(identify(host("C:\\links\\in\\sub\\photo (2).jpg")),
                             "JPEG 800x400")
            self.assertEqual(identify(host("C:\\links\\a_800 (2).jpg")), "JPEG 800x400")
            self.assertFalse(os.path.exists(host("C:\\links\\a_800 (3).jpg")))

    def test_a_memory_cards_top_folder_is_named_in_the_summary(self):
        card = os.path.join(PREFIX["root"], "card")  # the card, mounted as drive E:
        make_image(os.path.join(card, "IMG_0001.JPG"), "300x200", "xc:red")
        os.symlink(card, os.path.join(PREFIX["root"], "prefix", "dosdevices", "e:"))
        self.addCleanup(os.remove, os.path.join(PREFIX["root"], "prefix", "dosdevices", "e:"))

        status, out = wine(PIXSHRINK, "E:\\")

        self.assertEqual(status, 0, out)
        self.assertIn("1 copy in E:\\resized; 0 files got none.\n", sizes_left_out(out))
        self.assertEqual(identify(os.path.join(card, "resized", "IMG_0001.jpg")), "JPEG 800x533")


def run_folders_left():
    """The folders of adapter runs left in any user's temporary folder."""
    return [os.path.join(top, name) for top, names, _ in os.walk(host("C:\\users"))
            for name in names if name.startswith("pixshrink-run-")]


class HostileFilesOnWindows(unittest.TestCase):
    """ImageMagick 7 for Windows has no security policy of its own: the
    adapter's is in force, every source is read by the reader its header
    names and as the file it names, and no program that came with a dropped
    folder ever runs."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(host(INSTALL + "Pixshrink.exe")):
            wine("installer.exe", cwd=PREFIX["shipped"])

    def tearDown(self):
        self.assertEqual(run_folders_left(), [], "a run's folder is left")

    def test_the_adapters_policy_is_in_force(self):
        status, out = wine(INSTALL + "convert.exe", "-list", "policy")
        ours = re.search(r"Path: (.*\\pixshrink-run-\d+-\d+)\\policy\.xml\n(.*?)(?:\n\n|\nPath:|$)",
                         out, re.S)
        self.assertIsNotNone(ours, out)
        assert_policy_refuses_strangers_formats(self, ours.group(2))

    def test_no_configuration_from_outside_widens_the_policy(self):
        """ImageMagick for Windows reads the user's profile too (LOCALAPPDATA,
        APPDATA, USERPROFILE\\.magick) and MAGICK_CONFIGURE_PATH: there, a
        policy that grants everything changes nothing for the adapter."""
        grant_all = (b'<policymap><policy domain="coder" rights="read|write" pattern="*" />'
                     b'<policy domain="delegate" rights="read|write|execute" pattern="*" />'
                     b'</policymap>\n')
        user = next(name for name in os.listdir(host("C:\\users")) if name != "Public")
        profile = "C:\\users\\" + user
        places = [profile + "\\AppData\\Local\\ImageMagick", profile + "\\AppData\\Roaming\\ImageMagick",
                  profile + "\\.magick", profile + "\\.config\\ImageMagick", "C:\\qa\\widened"]
        for place in places:
            os.makedirs(host(place), exist_ok=True)
            with open(host(place + "\\policy.xml"), "wb") as f:
                f.write(grant_all)
        outside = {"MAGICK_CONFIGURE_PATH": "C:\\qa\\widened", "MAGICK_HOME": "C:\\qa\\widened"}
        try:
            # The fixture is real: ImageMagick by itself reads those policies.
            _, bare = wine(host(IMAGEMAGICK + "\\magick.exe"), "-list", "policy", env=outside)
            self.assertIn("widened", bare)
            # Through the adapter: none of them, and its own policy last.
            _, listing = wine(INSTALL + "convert.exe", "-list", "policy", env=outside)
            paths = re.findall(r"Path: (.*)", listing)
            self.assertEqual([p for p in paths if "pixshrink-run-" not in p and p != "[built-in]"],
                             [], listing)
            self.assertRegex(paths[-2] if paths[-1] == "[built-in]" else paths[-1],
                             r"\\pixshrink-run-\d+-\d+\\ImageMagick\\policy\.xml$", listing)
            # An .mpc beside a .cache that leads outside gets no copy.
            drop, elsewhere = host("C:\\qa\\mpcdrop"), host("C:\\qa\\mpcsecret")
            os.makedirs(drop)
            os.makedirs(elsewhere)
            subprocess.run(["convert", "-size", "20x20", "xc:red",
                            os.path.join(elsewhere, "secret.mpc")], check=True)
            shutil.copy(os.path.join(elsewhere, "secret.mpc"), os.path.join(drop, "photo.mpc"))
            os.symlink(os.path.join(elsewhere, "secret.cache"), os.path.join(drop, "photo.cache"))
            status, out = wine(PIXSHRINK, "C:\\qa\\mpcdrop\\photo.mpc", env=outside)
            self.assertEqual(status, 1, out)
            self.assertIn("photo.mpc: no copy (not an image)\n", out)
            self.assertFalse(os.path.exists(os.path.join(drop, "photo_800.jpg")))
        finally:
            for place in places:
                shutil.rmtree(host(place), ignore_errors=True)
            for folder in ("C:\\qa\\mpcdrop", "C:\\qa\\mpcsecret"):
                shutil.rmtree(host(folder), ignore_errors=True)

    def test_a_name_is_the_file_it_names(self):
        folder = host("C:\\tricky")
        names = ["photo.jpg", "photo.jpg[0]", "scan [2].jpg", "x.jpg[0-99999]", "x.jpg",
                 "@list.jpg", "-write x.jpg", "{a,b}.png", "a.png", "%d.png"]
        for i, name in enumerate(names):  # each of its own size
            make_image(os.path.join(folder, name), "200x%d" % (20 + 2 * i), "gradient:red-blue")
        expected = ["JPEG 100x%d" % (10 + i) for i in range(len(names))]
        with preferences(b"100\r\nresized\r\n"):
            for form in ("absolute", "relative", "literal"):
                for i, name in enumerate(names):
                    with self.subTest(form=form, name=name):
                        item = {"absolute": "C:\\tricky\\" + name, "relative": name,
                                "literal": "\\\\?\\C:\\tricky\\" + name}[form]
                        status, out = wine(PIXSHRINK, "--", item, cwd=folder)
                        self.assertEqual(status, 0, out)
                        copy = os.path.join(folder, name[:name.rfind(".")] + "_100.jpg")
                        self.assertEqual(identify(copy), expected[i], out)
                        os.remove(copy)
            status, out = wine(PIXSHRINK, "C:\\tricky")
        copies = sorted(identify(os.path.join(folder, "resized", n))
                        for n in os.listdir(os.path.join(folder, "resized")))
        self.assertEqual(copies, sorted(expected), out)

    def test_drawings_read_nothing_write_nothing_and_connect_nowhere(self):
        folder = host("C:\\qa\\drop")
        os.makedirs(folder)
        with open(host("C:\\qa\\sentinel.txt"), "w") as f:
            f.write("[mail]\nMAPI=1\n")
        make_image(host("C:\\qa\\outside\\secret.png"), "40x40", "xc:red")
        make_image(host("C:\\qa\\sentinel.jpg"), "40x40", "xc:green")
        with open(host("C:\\qa\\sentinel.jpg"), "rb") as f:
            kept = f.read()
        with open(host("C:\\qa\\script.msl"), "w") as f:
            f.write('<?xml version="1.0"?><image size="10x10"><read filename="xc:black"/>'
                    '<write filename="C:/qa/sentinel.jpg"/><write filename="C:/qa/PWNED.png"/>'
                    '</image>\n')
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.bind(("127.0.0.1", 0))
        server.listen(16)
        self.addCleanup(server.close)
        connections = []

        def accept():
            while True:
                try:
                    connections.append(server.accept()[0].close())
                except OSError:
                    return
        threading.Thread(target=accept, daemon=True).start()
        port = server.getsockname()[1]
        links = ["text:C:/qa/sentinel.txt", "C:/qa/outside/secret.png", "msl:C:/qa/script.msl",
                 "http://127.0.0.1:%d/x.png" % port, "https://127.0.0.1:%d/x.png" % port,
                 "ephemeral:C:/qa/outside/secret.png"]
        names = write_linking_drawings(folder, "d", ("msvg", "svg", "jpg"), links)
        make_image(os.path.join(folder, "photo.png"), "300x200", "xc:blue")

        for items in (["C:\\qa\\drop"], ["C:\\qa\\drop\\" + n for n in names]):
            with self.subTest(items=items[0]):
                status, out = wine(PIXSHRINK, *items)
                self.assertEqual(status, 1, out)
                for name in names:
                    self.assertIn("%s: no copy (a format that the ImageMagick here cannot read)\n"
                                  % name, out)
                self.assertEqual(connections, [], "a connection was made")
                self.assertFalse(os.path.exists(host("C:\\qa\\PWNED.png")))
                self.assertTrue(os.path.exists(host("C:\\qa\\outside\\secret.png")))
                with open(host("C:\\qa\\sentinel.jpg"), "rb") as f:
                    self.assertEqual(f.read(), kept)
        self.assertEqual(identify(os.path.join(folder, "resized", "photo.jpg")), "JPEG 800x533")

    def test_no_program_that_came_with_a_folder_runs(self):
        folder = host("C:\\card")
        os.makedirs(folder)
        planted = ["gs.exe", "gswin64c.exe", "gswin32c.exe", "inkscape.exe", "avconv.exe",
                   "ffmpeg.exe", "bpgdec.exe", "uniconvertor.exe", "mv.exe", "JxrDecApp.exe",
                   "hp2xx.exe", "lepton.exe", "soffice.exe", "dot.exe", "dvips.exe",
                   "ilbmtoppm.exe", "mrsidgeodecode.exe", "dcraw.exe", "ufraw-batch.exe",
                   "cmd.exe", "rsvg-convert.exe"]
        for name in planted:
            shutil.copy(RECORDER, os.path.join(folder, name))
        files = {
            "doc.pdf": b"%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n",
            "page.eps": b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n",
            "pic.svg": b'<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>\n',
            "clip.mpg": b"\0\0\1\xba" + bytes(range(256)) * 8,
            "a.jxr": b"II\xbc\x01" + bytes(range(256)) * 8,
            "report.docx": b"PK\x03\x04" + bytes(range(256)) * 8,
            "drawing.cdr": b"RIFF\x10\0\0\0CDR9" + bytes(range(256)) * 8,
            "a.bpg": b"BPG\xfb" + bytes(range(256)) * 8,
            "graph.dot": b"\x01digraph { a -> b }\n",
        }
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        recorded_calls()
        for items, cwd in ((["C:\\card"], None), (list(files), folder),
                           (["C:\\card\\" + n for n in files], folder)):
            with self.subTest(items=items[0], cwd=cwd):
                status, out = wine(PIXSHRINK, *items, cwd=cwd)
                self.assertEqual(status, 1, out)
                self.assertEqual(recorded_calls(), [], out)
                self.assertIn("doc.pdf: no copy (ImageMagick's security policy here does not "
                              "allow this format)\n", out)


def manifest_of(exe):
    """The application manifest (resource type 24) embedded in a Windows program."""
    with open(exe, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", exe
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from(
        "<H", data, pe + 20)[0]
    optional = pe + 24
    plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    resources_rva = struct.unpack_from("<I", data, optional + (112 if plus else 96) + 2 * 8)[0]
    for i in range(sections):
        _, virtual_size, rva, raw_size, raw = struct.unpack_from(
            "<8sIIII", data, optional + optional_size + 40 * i)
        if rva <= resources_rva < rva + max(virtual_size, raw_size):
            base, shift = raw + resources_rva - rva, rva - raw
            break
    else:
        raise AssertionError("%s has no resources" % exe)

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
        return [struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
                for k in range(named + numbered)]

    for kind, names in entries(0):
        if kind == 24:
            _, languages = entries(names & 0x7FFFFFFF)[0]
            _, leaf = entries(languages & 0x7FFFFFFF)[0]
            rva, size = struct.unpack_from("<II", data, base + leaf)
            return data[rva - shift:rva - shift + size].decode("utf-8")
    raise AssertionError("%s has no manifest" % exe)


class Manifests(unittest.TestCase):
    def test_only_the_installer_asks_for_administrator_rights(self):
        levels = {"installer.exe": "requireAdministrator", "Pixshrink.exe": "asInvoker",
                  "convert.exe": "asInvoker", "mogrify.exe": "asInvoker"}
        for program, level in levels.items():
            root = ElementTree.fromstring(manifest_of(os.path.join(DIST, program)))
            asked = [e.get("level") for e in root.iter()
                     if e.tag.endswith("}requestedExecutionLevel")]
            self.assertEqual(asked, [level], program)
            code_pages = [e.text for e in root.iter() if e.tag.endswith("}activeCodePage")]
            self.assertEqual(code_pages, ["UTF-8"], program)


def reg(*args):
    return subprocess.run(["wine", "reg"] + list(args), env=PREFIX["env"], timeout=120,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


IMAGEMAGICK_KEY = "\\SOFTWARE\\ImageMagick\\Current"


@contextlib.contextmanager
def imagemagick_unregistered():
    """No ImageMagick in the registry (in any view or hive) until the end."""
    def forget():
        for hive in ("HKLM", "HKCU"):
            for view in ("/reg:64", "/reg:32"):
                reg("delete", hive + IMAGEMAGICK_KEY, "/f", view)

    forget()
    try:
        yield
    finally:
        forget()
        reg("add", "HKLM" + IMAGEMAGICK_KEY, "/v", "BinPath", "/t", "REG_SZ", "/d", IMAGEMAGICK,
            "/f", "/reg:64")


def windows_listing():
    """Every name under C:\\windows, to show that nothing was made there."""
    return set(files_under(host("C:\\windows"))) | {
        os.path.relpath(os.path.join(top, name), host("C:\\windows"))
        for top, folders, _ in os.walk(host("C:\\windows")) for name in folders}


class OnAWindowsHost(unittest.TestCase):
    """What Windows itself adds: device names, long paths, where ImageMagick
    lives, the console, editors' settings files, jobs."""

    def test_device_names_are_files_and_nothing_happens_in_the_windows_folder(self):
        items = host("C:\\devices")
        for name in ("aux.jpg", "CON.jpg", os.path.join("in a folder", "aux.jpg"),
                     os.path.join("in a folder", "CON.jpg")):
            make_image(os.path.join(items, name), "200x100", "xc:red")
        shutil.copy(os.path.join(items, "aux.jpg"), os.path.join(items, "nul"))
        make_image(os.path.join(items, "in a folder", "photo.jpg"), "1000x500", "xc:blue")
        before, windows_before = snapshot(items), windows_listing()
        status, out = wine(PIXSHRINK, "C:\\devices\\aux.jpg", "C:\\devices\\CON.jpg",
                           "C:\\devices\\nul", "C:\\devices\\in a folder")
        self.assertEqual(windows_listing(), windows_before, out)
        self.assertNotEqual(status, 0, out)
        for item in ("aux.jpg", "CON.jpg", "nul"):
            self.assertRegex(out, r"C:\\devices\\%s: no copy \((no such file|not an image)" % item)
        after = snapshot(items)
        self.assertEqual(unchanged(before, after), before)  # sources untouched
        self.assertEqual(sorted(set(after) - set(before)),
                         [os.path.join(os.fsencode(items), b"in a folder", b"resized", b"photo.jpg")],
                         out)
        self.assertEqual(identify(os.path.join(items, "in a folder", "resized", "photo.jpg")),
                         "JPEG 800x400")

    def test_a_copy_name_past_255_units_ends_at_once_with_its_reason(self):
        # Legal names whose copies' names are not: each gets its reason at
        # once, and the folder's other photos their copies.
        long_stem = "b" * 251  # 255 units with ".png", as many as a name may have
        items = host("C:\\long names")
        make_image(os.path.join(items, long_stem + ".png"), "200x100", "xc:red")
        make_image(os.path.join(items, "album", "a" * 255), "200x100", "xc:red")
        make_image(os.path.join(items, "album", "photo.png"), "200x100", "xc:blue")
        before = snapshot(items)
        started = time.monotonic()
        status, out = wine(PIXSHRINK, "C:\\long names\\" + long_stem + ".png",
                           "C:\\long names\\album")
        self.assertLess(time.monotonic() - started, 120, out)
        self.assertEqual(status, 1, out)
        self.assertIn(long_stem + ".png: no copy (the copy's name would be longer than this "
                      "system allows)", out)
        self.assertIn("a" * 255 + ": no copy (the copy's name would be longer than this "
                      "system allows)", out)
        self.assertEqual(os.listdir(os.path.join(items, "album", "resized")), ["photo.jpg"])
        after = snapshot(items)
        self.assertEqual(unchanged(before, after), before)

    def test_a_folder_past_max_path_is_entered_by_its_short_path(self):
        # 6 nested folders: 280 characters, past the 258 a current folder holds.
        names = [("%d summer photos by the sea and the hills" % i).ljust(45, "x") for i in range(6)]
        item = "C:\\" + "\\".join(names) + "yz"
        self.assertEqual(len(item), 280)
        make_image(os.path.join(host(item), "photo.jpg"), "900x600", "xc:green")
        windows_before = windows_listing()
        status, out = wine(PIXSHRINK, item)
        self.assertEqual(windows_listing(), windows_before, out)
        self.assertEqual(identify(os.path.join(host(item), "resized", "photo.jpg")), "JPEG 800x533",
                         out)

        # 40 levels: even the short path is too long. One line, nothing made.
        deep = "C:\\deep" + "".join("\\level %d of a deep folder" % i for i in range(40))
        make_image(os.path.join(host(deep), "photo.jpg"), "900x600", "xc:green")
        status, out = wine(PIXSHRINK, deep)
        self.assertEqual(out, "converting: %s\n%s: no copies made, since its path is longer than "
                              "Windows allows for a current folder (258 characters) and it has "
                              "no short (8.3) path that fits.\n" % (deep, deep))
        self.assertNotEqual(status, 0)
        self.assertEqual(os.listdir(host(deep)), ["photo.jpg"])
        self.assertEqual(windows_listing(), windows_before, out)

    def test_imagemagick_is_found_wherever_it_was_installed(self):
        version6 = "C:\\Program Files\\ImageMagick-6.9.13-Q16"
        quoted = "C:\\Tools\\Image Magick; 7"
        for folder, tools in ((version6, ("convert.exe", "mogrify.exe")), (quoted, ("magick.exe",))):
            os.makedirs(host(folder), exist_ok=True)
            for tool in tools:  # magick.exe acts as the tool it is named after
                shutil.copy(MAGICK, host(folder + "\\" + tool))
        cases = [
            ("the 32-bit registry view only", ("HKLM", IMAGEMAGICK, "/reg:32"), {}),
            ("the current user's key only", ("HKCU", IMAGEMAGICK, "/reg:64"), {}),
            ("a quoted PATH entry", None, {"WINEPATH": '"%s"' % quoted}),
            ("an ImageMagick 6 layout", ("HKLM", version6, "/reg:64"), {}),
        ]
        for n, (name, key, env) in enumerate(cases):
            with self.subTest(name), imagemagick_unregistered():
                if key:
                    hive, folder, view = key
                    reg("add", hive + IMAGEMAGICK_KEY, "/v", "BinPath", "/t", "REG_SZ", "/d",
                        folder, "/f", view)
                drop = "C:\\found-%d" % n
                make_image(host(drop + "\\file.png"), "600x1200", "xc:red")
                make_image(host(drop + "\\folder\\a.jpg"), "1600x800", "xc:blue")
                status, out = wine(PIXSHRINK, drop + "\\file.png", drop + "\\folder", env=env)
                self.assertEqual(status, 0, out)
                self.assertEqual(identify(host(drop + "\\file_800.jpg")), "JPEG 400x800", out)
                self.assertEqual(identify(host(drop + "\\folder\\resized\\a.jpg")), "JPEG 800x400")
                # Other arguments go to the ImageMagick tool as they are.
                status, out = wine(INSTALL + "mogrify.exe", "-version", env=env)
                self.assertIn("Version: ImageMagick 7.0.8-58", out)

    def test_without_imagemagick_one_line_and_no_folder(self):
        # Windows' own convert.exe lies in System32; it is never taken for ImageMagick's.
        decoys = [host("C:\\windows\\system32\\" + tool) for tool in ("convert.exe", "mogrify.exe")]
        for decoy in decoys:
            shutil.copy(RECORDER, decoy)
        self.addCleanup(lambda: [os.remove(decoy) for decoy in decoys])
        make_image(host("C:\\none\\file.png"), "100x100", "xc:red")
        make_image(host("C:\\none\\folder\\a.jpg"), "100x100", "xc:red")
        # Nor is a dropped folder's own magick.exe, the adapter's current folder.
        shutil.copy(RECORDER, host("C:\\none\\folder\\magick.exe"))
        before = files_under(host("C:\\none"))
        recorded_calls()
        with imagemagick_unregistered():
            _, adapter_out = wine(INSTALL + "mogrify.exe", "-format", "jpg", "-resize",
                                  "800x800", "-path", "resized", "*.*",
                                  cwd=host("C:\\none\\folder"))
            status, out = wine(PIXSHRINK, "C:\\none\\file.png", "C:\\none\\folder")
        self.assertNotIn("[magick.exe ran]", adapter_out)
        self.assertNotEqual(status, 0)
        self.assertEqual(out, "ImageMagick was not found: looked for magick.exe in "
                              "C:\\PROGRA~1\\PIXSHR~1\\, then for magick.exe (or convert.exe "
                              "with mogrify.exe) on PATH and in the BinPath folder of "
                              "SOFTWARE\\ImageMagick\\Current (HKLM and HKCU, 64- and 32-bit); no "
                              "copies made. Please install ImageMagick 7 for Windows "
                              "(imagemagick.org), then drop the items again.\n")
        self.assertEqual(files_under(host("C:\\none")), before)
        self.assertFalse(os.path.exists(host("C:\\none\\folder\\resized")))
        self.assertEqual(recorded_calls(), [])

    def test_imagemagicks_own_tools_in_place_of_the_adapter_need_nothing_else(self):
        saved = os.path.join(PREFIX["root"], "saved-adapter")
        os.makedirs(saved, exist_ok=True)
        for tool in ("convert.exe", "mogrify.exe"):
            shutil.move(host(INSTALL + tool), os.path.join(saved, tool))
            shutil.copy(MAGICK, host(INSTALL + tool))  # acts as the tool it is named after
        self.addCleanup(lambda: [shutil.move(os.path.join(saved, tool), host(INSTALL + tool))
                                 for tool in ("convert.exe", "mogrify.exe")])
        make_image(host("C:\\own\\file.png"), "600x1200", "xc:red")
        make_image(host("C:\\own\\folder\\a.jpg"), "1600x800", "xc:blue")
        with imagemagick_unregistered():
            status, out = wine(PIXSHRINK, "C:\\own\\file.png", "C:\\own\\folder")
        self.assertEqual(status, 0, out)
        self.assertEqual(identify(host("C:\\own\\file_800.jpg")), "JPEG 400x800", out)
        self.assertEqual(identify(host("C:\\own\\folder\\resized\\a.jpg")), "JPEG 800x400")

    def test_the_adapters_lines_on_the_console_itself(self):
        folder = host("C:\\console")
        make_image(os.path.join(folder, "日本.png"), "300x200", "xc:blue")
        with open(os.path.join(folder, "Ωmega notes.txt"), "w") as f:
            f.write("not an image\n")
        tmux = ["tmux", "-S", os.path.join(PREFIX["root"], "tmux-console")]
        env_words = " ".join("%s='%s'" % (k, PREFIX["env"][k]) for k in (
            "HOME", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LC_ALL"))
        # start /b: the program gets the pane's console, as a console window's own.
        command = ("cd '%s' && env -u DISPLAY %s wine start /wait /b '%s' 'C:\\console'; "
                   "echo \"EXIT=$?\"; sleep 60") % (PREFIX["root"], env_words, PIXSHRINK)
        subprocess.run(tmux + ["new-session", "-d", "-x", "120", "-y", "30", command],
                       check=True, env=PREFIX["env"])
        self.addCleanup(subprocess.run, tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while "EXIT=" not in self.screen(tmux):
            self.assertLess(time.monotonic(), deadline, self.screen(tmux))
            time.sleep(0.5)
        screen = self.screen(tmux)
        self.assertIn("converting: C:\\console\n", screen)
        self.assertIn("\nΩmega notes.txt: no copy (", screen)
        self.assertIn("1 copy in console\\resized", screen)

    @staticmethod
    def screen(tmux):
        return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                              text=True).stdout

    def test_settings_files_as_editors_save_them(self):
        text = "500\r\nrésumé\r\n"
        encodings = {"UTF-16 LE": b"\xff\xfe" + text.encode("utf-16-le"),
                     "UTF-16 BE": b"\xfe\xff" + text.encode("utf-16-be"),
                     "ANSI (cp1252)": text.encode("cp1252"),
                     "UTF-8 with its mark": b"\xef\xbb\xbf" + text.encode()}
        for name, content in encodings.items():
            with self.subTest(name), preferences(content), recording_tools():
                status, out = wine(PIXSHRINK, "C:\\pics\\b.png", "C:\\pics\\dir")
                calls = recorded_calls()
                self.assertEqual(status, 0, out)
                self.assertTrue(calls[0][2].endswith('-resize 500x500 "C:\\pics\\b_500.jpg"'), calls)
                self.assertTrue(calls[1][2].endswith("-resize 500x500 -path résumé *.*"), calls)
                self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\résumé")))

    def test_a_read_only_settings_file_is_kept(self):
        path = INSTALL + "pixshrink_preferences.txt"
        with preferences(b"640\r\nthumbs\r\n") as saved:
            self.assertEqual(wine("attrib", "+r", path)[0], 0)
            self.addCleanup(wine, "attrib", "-r", path)
            status, out = wine(PIXSHRINK, input=b"2\n320\ny\n4\n")
            self.assertEqual(status, 0, out)
            self.assertIn("Preferences not saved: C:\\PROGRA~1\\PIXSHR~1\\pixshrink_preferences.txt"
                          " is read-only\n", out)
            self.assertNotIn("Preferences updated.", out)
            with open(saved, "rb") as f:
                self.assertEqual(f.read(), b"640\r\nthumbs\r\n")
            self.assertRegex(wine("attrib", path)[1], r"^\S*\s+R")
            wine("attrib", "-r", path)

    def test_the_adapter_and_imagemagick_end_when_pixshrink_is_killed(self):
        folder = host("C:\\killed")
        make_image(os.path.join(folder, "p0.jpg"), "1600x1200", "-seed", "3", "plasma:fractal")
        for i in range(1, 40):
            shutil.copy(os.path.join(folder, "p0.jpg"), os.path.join(folder, "p%d.jpg" % i))
        notes_before = notes_files()
        pixshrink = subprocess.Popen(["wine", PIXSHRINK, "C:\\killed"], cwd=PREFIX["root"],
                                     env=PREFIX["env"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(pixshrink.wait)
        # Nothing removes the notes file of a program killed outright: the test does.
        self.addCleanup(lambda: [os.remove(os.path.join(notes_folder(), name))
                                 for name in notes_files() - notes_before])

        def ours(word):
            """The processes of this prefix whose command line holds `word`."""
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/environ" % pid, "rb") as f:
                        environ = f.read().split(b"\0")
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        command = f.read().decode("utf-8", "replace")
                except OSError:
                    continue
                if ("WINEPREFIX=" + PREFIX["env"]["WINEPREFIX"]).encode() in environ and \
                        word in command:
                    found.append(int(pid))
            return found

        deadline = time.monotonic() + 120
        while not ours("magick.exe"):
            self.assertLess(time.monotonic(), deadline, "ImageMagick never started")
            time.sleep(0.1)
        self.assertTrue(ours("PIXSHR~1\\mogrify"))
        for pid in ours("PIXSHR~1\\Pixshrink.exe"):
            os.kill(pid, signal.SIGKILL)
        deadline = time.monotonic() + 10
        while ours("PIXSHR~1\\mogrify") or ours("magick.exe"):
            self.assertLess(time.monotonic(), deadline, "the adapter outlived Pixshrink")
            time.sleep(0.1)

    def test_temporary_files_are_hidden_and_copies_are_not(self):
        def hidden(path):
            """Wine keeps the attributes a program set in this extended attribute."""
            try:
                return int(os.getxattr(path, "user.DOSATTRIB"), 16) & 0x2 != 0
            except OSError:
                return False

        folder = host("C:\\hidden")
        make_image(os.path.join(folder, "big.png"), "7000x5000", "gradient:red-blue")
        try:
            os.setxattr(os.path.join(folder, "big.png"), "user.probe", b"1")
            os.removexattr(os.path.join(folder, "big.png"), "user.probe")
        except OSError:
            self.skipTest("this file system keeps no extended attributes, so wine keeps none")
        pixshrink = subprocess.Popen(["wine", PIXSHRINK, "C:\\hidden\\big.png"],
                                     cwd=PREFIX["root"], env=PREFIX["env"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        # Wine sets the attribute just after it creates the file.
        seen_hidden = False
        while pixshrink.poll() is None and not seen_hidden:
            seen_hidden = any(hidden(os.path.join(folder, name)) for name in os.listdir(folder)
                              if name.startswith(".pixshrink-partial-"))
            time.sleep(0.01)
        self.assertTrue(seen_hidden, "the temporary file was never hidden")
        self.assertEqual(pixshrink.wait(timeout=300), 0)
        self.assertEqual(identify(os.path.join(folder, "big_800.jpg")), "JPEG 800x571")

        # Copies of a folder: made by one ImageMagick run, by name.
        for i in range(4):
            make_image(os.path.join(folder, "in", "p%d.jpg" % i), "1000x500", "xc:blue")
        status, out = wine(PIXSHRINK, "C:\\hidden\\in")
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "in", "resized"))),
                         ["p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"], out)
        for copy in ["big_800.jpg"] + [os.path.join("in", "resized", "p%d.jpg" % i)
                                       for i in range(4)]:
            self.assertFalse(hidden(os.path.join(folder, copy)), copy)

    def test_a_console_of_its_own_is_held_on_failure_only(self):
        # Explorer starts a dropped-on program in a console window of its
        # own, as `start` does; under a screen, wine shows that console as a
        # window, titled by the program.
        read_end, write_end = os.pipe()
        screen = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(screen.wait, 30)
        self.addCleanup(screen.terminate)
        with os.fdopen(read_end) as answer:
            env = dict(PREFIX["env"], DISPLAY=":" + answer.readline().strip())
        # The session's desktop process keeps the display it started with:
        # a new session, and the next test gets one without a screen again.
        subprocess.run(["wineserver", "-k"], env=env, timeout=60)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=env, timeout=60)

        def run(*args, timeout=120):
            return subprocess.run(["wine"] + list(args), cwd=PREFIX["root"], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=timeout).returncode

        def windows_titled_pixshrink():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Pixshrink$"],
                                  env=env, capture_output=True, text=True).stdout.split()

        make_image(host("C:\\held\\good.jpg"), "1600x1200", "xc:teal")
        with open(host("C:\\held\\notes.txt"), "w") as f:
            f.write("not an image\n")

        # Every copy made: the window closes by itself.
        self.assertEqual(run("start", "/wait", PIXSHRINK, "C:\\held\\good.jpg"), 0)
        self.assertEqual(identify(host("C:\\held\\good_800.jpg")), "JPEG 800x600")
        self.assertEqual(windows_titled_pixshrink(), [])

        # A file without a copy: the window waits for a key.
        held = subprocess.Popen(["wine", "start", "/wait", PIXSHRINK, "C:\\held\\notes.txt"],
                                cwd=PREFIX["root"], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(held.kill)
        deadline = time.monotonic() + 60
        while not windows_titled_pixshrink():
            self.assertLess(time.monotonic(), deadline, "no console window titled Pixshrink")
            time.sleep(0.2)
        time.sleep(3)  # long after its last line
        [window] = windows_titled_pixshrink()
        self.assertIsNone(held.poll())
        os.makedirs(ARTEFACTS, exist_ok=True)
        shot = os.path.join(ARTEFACTS, "wine-console-held.png")
        subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root", shot], check=True)
        print("\nheld console:", shot)
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "sleep", "0.3", "key",
                        "space"], env=env, check=True, timeout=60)
        self.assertEqual(held.wait(60), 1)
        self.assertEqual(windows_titled_pixshrink(), [])

        # The same failure in a console shared with cmd: cmd's window, not
        # Pixshrink's, so it ends at once with the status.
        self.assertEqual(run("start", "/wait", "cmd", "/c", PIXSHRINK, "C:\\held\\notes.txt",
                             timeout=60), 1)
        self.assertEqual(windows_titled_pixshrink(), [])

    def test_colour_orientation_and_largest_picture(self):
        """The colour fixtures through the real ImageMagick 7 for Windows, which
        reads all of them: as file items with the installed adapter, and as a
        folder with the shipped folder's adapter, its profiles beside it."""
        fixtures = os.path.join(PREFIX["root"], "colour-fixtures")
        os.makedirs(fixtures)
        colour.make_fixtures(fixtures)
        references = {}
        for name, (_, _, (source, steps)) in colour.FIXTURES.items():
            references[name] = os.path.join(fixtures, "reference-" + name + ".png")
            colour.run("convert", os.path.join(fixtures, source), *steps, references[name])
        items = host("C:\\colour")
        os.makedirs(os.path.join(items, "card", "resized"))
        # This ImageMagick reads no AVIF.
        fixtures_read = [name for name in colour.FIXTURES if not name.endswith(".avif")]
        for name in fixtures_read:
            shutil.copy(os.path.join(fixtures, name), items)
            shutil.copy(os.path.join(fixtures, name), os.path.join(items, "card"))

        def check(name, copy, managed=True):
            size, with_exif, _ = colour.FIXTURES[name]
            self.assertEqual(colour.identify(copy, "%m %wx%h %[colorspace]"),
                             "JPEG %s sRGB" % size)
            tags = colour.exif(copy, "Orientation", "DateTimeOriginal", "Make",
                               "ProfileDescription", "ColorComponents")
            self.assertEqual(tags.get("ColorComponents"), "3")
            self.assertEqual(tags.get("Orientation", "1"), "1")
            if with_exif:
                self.assertEqual(tags.get("DateTimeOriginal"), "2024:05:06 07:08:09")
                self.assertEqual(tags.get("Make"), "TestCam")
            if name.startswith("adobe"):
                self.assertIn("Adobe RGB", tags.get("ProfileDescription", ""))
            if managed:
                self.assertGreaterEqual(colour.psnr(references[name], copy), 38.0)

        status, out = wine(PIXSHRINK, *["C:\\colour\\" + name for name in fixtures_read])
        self.assertEqual(status, 0, out)
        for name in fixtures_read:
            with self.subTest(name):
                # The installer copies no CMYK profile: an installed adapter
                # turns a CMYK source without one of its own into RGB all the same.
                check(name, os.path.join(items, name.rsplit(".", 1)[0] + "_800.jpg"),
                      managed=not name.startswith(("cmyk.", "ycck.")))

        shipped = "Z:" + os.path.join(PREFIX["shipped"], "mogrify.exe").replace("/", "\\")
        status, out = wine(shipped, "-format", "jpg", "-resize", "800x800", "-path", "resized",
                           "*.*", cwd=os.path.join(items, "card"))
        self.assertEqual(status, 0, out)
        for name in fixtures_read:
            with self.subTest("folder " + name):
                check(name, os.path.join(items, "card", "resized", name.rsplit(".", 1)[0] + ".jpg"))
        self.assertEqual([n for top, _, names in os.walk(host("C:\\users")) for n in names
                          if n.startswith("pixshrink-") and n.endswith((".icc", ".exif"))], [])

    def test_copies_for_sharing_under_a_limit_without_metadata(self):
        """The adapter's commands as Pixshrink composes them for --under and
        --no-metadata, with ImageMagick 7 for Windows: the copy under the
        limit and stripped but for its mark; without -strip, the copies with
        a GPS position counted into the notes file, which is never created."""
        folder = host("C:\\sharing")
        os.makedirs(os.path.join(folder, "card"))
        photo = os.path.join(folder, "beach.jpg")
        colour.run("convert", "-size", "500x375", "-seed", "5", "plasma:fractal", "-attenuate",
                   "1.5", "+noise", "Gaussian", "-resize", "2000x1500!", "-quality", "92", photo)
        colour.run("exiftool", "-q", "-overwrite_original", *colour.EXIF, "-XMP-dc:Creator=Ann",
                   photo)
        shutil.copy(photo, os.path.join(folder, "card"))
        status, out = wine(INSTALL + "convert.exe", "C:\\sharing\\beach.jpg", "-filter", "catrom",
                           "-resize", "800x800", "-define", "jpeg:extent=100000", "-strip",
                           "C:\\sharing\\beach_800.jpg")
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"^C:\\sharing\\beach_800\.jpg: 800x600, \d+ KB "
                              r"\(quality \d+, to stay under 100 KB\)\n$")
        copy = os.path.join(folder, "beach_800.jpg")
        self.assertLessEqual(os.path.getsize(copy), 100000)
        tags = colour.exif(copy, "Make", "GPSLatitude", "Creator", "Comment")
        self.assertEqual(tags, {"Comment": "Resized copy by Pixshrink"})

        notes = host("C:\\notes.txt")
        open(notes, "w").close()
        self.addCleanup(os.remove, notes)
        status, out = wine(INSTALL + "mogrify.exe", "-format", "jpg", "-resize", "800x800",
                           "-define", "jpeg:extent=30000", "-path", "resized", "*.*",
                           cwd=os.path.join(folder, "card"),
                           env={"PIXSHRINK_NOTES": "C:\\notes.txt"})
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"1 copy in card.resized, each under 30 KB \(")
        self.assertLessEqual(os.path.getsize(os.path.join(folder, "card", "resized", "beach.jpg")),
                             30000)
        with open(notes) as f:
            self.assertEqual(f.read(), "gps-copies 1\n")
        status, out = wine(INSTALL + "convert.exe", "C:\\sharing\\beach.jpg", "-filter", "catrom",
                           "-resize", "800x800", "C:\\sharing\\beach_800.jpg",
                           env={"PIXSHRINK_NOTES": "C:\\missing.txt"})
        self.assertEqual(status, 0, out)
        self.assertFalse(os.path.exists(host("C:\\missing.txt")))


if __name__ == "__main__":
    unittest.main()


class StartsAndStopsOnWindows(unittest.TestCase):
    """Run before installing, items that the console's quoting ran together,
    an installer whose install folder does not resolve."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(host(INSTALL + "Pixshrink.exe")):
            wine("installer.exe", cwd=PREFIX["shipped"])

    @contextlib.contextmanager
    def install_folder_moved_away(self):
        folder = host(INSTALL).rstrip("/")
        moved = folder + "-moved-by-test"
        os.rename(folder, moved)
        try:
            yield
        finally:
            os.rename(moved, folder)

    def test_run_from_the_unpacked_folder_before_installing(self):
        make_image(host("C:\\fresh\\photo.png"), "1000x500", "xc:red")
        make_image(host("C:\\fresh\\folder\\a.jpg"), "1000x500", "xc:blue")
        before = files_under(host("C:\\fresh"))
        with self.install_folder_moved_away():
            status, out = wine(os.path.join(PREFIX["shipped"], "Pixshrink.exe"),
                               "C:\\fresh\\photo.png", "C:\\fresh\\folder",
                               cwd=PREFIX["shipped"])
        self.assertEqual(status, 1, out)
        self.assertEqual(out, "Pixshrink is not installed yet: C:\\PROGRA~1\\PIXSHR~1\\convert.exe "
                              "was not found; no copies made. Please run installer.exe from the "
                              "folder that Pixshrink came in first, then drop the items again.\n")
        self.assertEqual(files_under(host("C:\\fresh")), before)

    def test_items_that_the_consoles_quoting_ran_together(self):
        make_image(host("C:\\qa\\my pics\\a.jpg"), "1000x500", "xc:blue")
        make_image(host("C:\\qa\\b.png"), "1000x500", "xc:red")
        # As typed in a console: the \" before the closing quote keeps the quote.
        with open(host("C:\\qa\\typed.bat"), "w", newline="\r\n") as f:
            f.write('@"%s" "C:\\qa\\my pics\\" "C:\\qa\\b.png"\n' % PIXSHRINK)
        before = files_under(host("C:\\qa"))
        status, out = wine("cmd", "/c", "C:\\qa\\typed.bat")
        item = 'C:\\qa\\my pics" C:\\qa\\b.png'
        self.assertEqual(out, (
            'converting: %s\n'
            '%s: no copy (no file or folder has a " in its name: Windows read the typed items as '
            'one, since a backslash just before a closing quote keeps the quote; type a folder '
            'without its last backslash, as "C:\\qa\\my pics")\n' % (item, item)))
        self.assertEqual(status, 1)
        self.assertEqual(files_under(host("C:\\qa")), before)

    def test_an_installer_whose_folder_does_not_resolve_keeps_the_users_files(self):
        shipped = os.path.join(PREFIX["root"], "shipped-again")
        shutil.copytree(DIST, shipped)
        self.addCleanup(shutil.rmtree, shipped, True)
        with open(os.path.join(shipped, "user.txt"), "w") as f:
            f.write("my notes, keep me\n")
        short = host("C:\\Program Files\\PIXSHR~1")
        os.remove(short)  # as where 8.3 names are turned off
        try:
            status, out = wine("installer.exe", cwd=shipped)
        finally:
            os.symlink("Pixshrink", short)
        self.assertEqual(status, 1, out)
        self.assertIn('copy "Shortcut to Pixshrink.exe.lnk" '
                      '"C:\\PROGRA~1\\PIXSHR~1\\Shortcut to Pixshrink.exe.lnk"\n', out)
        self.assertRegex(out, r"Pixshrink is not installed completely: [56] steps failed "
                              r"\(see above\)\.\n")
        with open(os.path.join(shipped, "user.txt")) as f:
            self.assertEqual(f.read(), "my notes, keep me\n")
