"""What a user sees and can undo: -h, the manual page as `man` shows it, the
launcher taken away again, the progress line and the folder-name refusals on
a real terminal, the desktop notification on a real session bus, and the
names in the lines as the user gave them."""
import fcntl
import json
import os
import re
import shutil
import struct
import subprocess
import termios
import unittest

from harness import DIST, PIXSHRINK, E2ETestCase, dimensions, drive_terminal, make_image

BUILD = os.environ.get("PIXSHRINK_BUILD") or os.path.normpath(os.path.join(DIST, ".."))
TESTS = os.path.dirname(os.path.abspath(__file__))


class HelpAndManual(E2ETestCase):
    def test_h_alone_is_help_and_with_names_a_file(self):
        help_text = self.box.pixshrink("--help")
        short = self.box.pixshrink("-h")
        self.assertEqual((short.returncode, short.stdout, short.stderr),
                         (0, help_text.stdout, b""))
        self.assertIn(b"  -h, --help ", short.stdout)
        self.assertIn(b"  --desktop-launcher --remove\n", short.stdout)
        self.assertNotIn(b"converting", short.stdout)
        self.box.install_recorders()
        beside = self.box.pixshrink("--", "-h", "x.png")  # after --: an item like any other
        self.assertEqual(beside.stdout.decode().count("converting: "), 2)
        mixed = self.box.pixshrink("-h", "x.png")  # not alone, and not after --: a slip
        self.assertEqual((mixed.returncode, mixed.stdout), (2, b""))
        self.assertIn(b"-h stands alone", mixed.stderr)

    @unittest.skipUnless(shutil.which("man"), "needs man (man-db)")
    def test_the_manual_shows_the_examples_with_their_quotes(self):
        page = os.path.join(BUILD, "packaging", "pixshrink.1")
        shown = subprocess.run(["man", "-l", page], capture_output=True, text=True, check=True,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="",
                                        LC_ALL="C.UTF-8")).stdout
        lines = [line.strip() for line in shown.splitlines()]
        for example in ['pixshrink "holiday photo.jpg"',
                        'pixshrink *.png || echo "some images got no copy"',
                        "printf '2\\n640\\ny\\n4\\n' | pixshrink",
                        "pixshrink --box 1920 --under 1MB --no-metadata Holiday/",
                        "pixshrink --desktop-launcher --remove"]:
            self.assertIn(example, lines)
        self.assertIn("pixshrink -h | --help | --version | --desktop-launcher [--remove]", lines)
        self.assertIn("-h, --help", lines)


class LauncherRemoval(E2ETestCase):
    """`pixshrink --desktop-launcher --remove` takes away what
    `--desktop-launcher` placed, and nothing of the user's."""

    def setUp(self):
        super().setUp()
        usr = os.path.join(self.box.root, "usr")
        shutil.copytree(DIST, os.path.join(usr, "lib", "pixshrink"))
        self.share = os.path.join(usr, "share", "pixshrink")
        os.makedirs(self.share)
        shutil.copy2(os.path.join(TESTS, "..", "..", "dist", "file-managers",
                                  "Resize with Pixshrink"), self.share)
        self.program = os.path.join(usr, "lib", "pixshrink", "Pixshrink.exe")
        self.desktop = os.path.join(self.box.home, "Desktop")
        self.launcher = os.path.join(self.desktop, "Pixshrink.exe.desktop")
        self.nautilus = os.path.join(self.box.home, ".local", "share", "nautilus", "scripts")
        self.caja = os.path.join(self.box.home, ".config", "caja", "scripts")

    def run_program(self, *args):
        result = self.box.run(self.program, args)
        return result.returncode, result.stdout.decode().splitlines()

    def everything_of_the_users(self):
        """Every path under the home, with what it holds or points at."""
        found = {}
        for folder, _, files in os.walk(self.box.home):
            for name in files:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    found[path] = "-> " + os.readlink(path)
                else:
                    with open(path, "rb") as f:
                        found[path] = f.read()
        return found

    def test_takes_away_what_it_placed_and_only_that(self):
        os.makedirs(self.desktop)
        os.makedirs(self.nautilus)
        with open(os.path.join(self.desktop, "notes.txt"), "w") as f:
            f.write("keep me\n")
        with open(os.path.join(self.nautilus, "My script"), "w") as f:
            f.write("#!/bin/sh\n")
        before = self.everything_of_the_users()
        self.assertEqual(self.run_program("--desktop-launcher")[0], 0)
        self.assertEqual(len(self.everything_of_the_users()), len(before) + 3)

        # Also once the package is gone and the links point at nothing.
        shutil.rmtree(self.share)
        status, lines = self.run_program("--desktop-launcher", "--remove")
        self.assertEqual((status, lines), (0, [
            "Desktop launcher removed: " + self.launcher,
            "Nautilus script removed: " + os.path.join(self.nautilus, "Resize with Pixshrink"),
            "Caja script removed: " + os.path.join(self.caja, "Resize with Pixshrink")]))
        self.assertEqual(self.everything_of_the_users(), before)

        # Nothing left: said, and no failure.
        status, lines = self.run_program("--desktop-launcher", "--remove")
        self.assertEqual((status, lines), (0, ["Desktop launcher: none at " + self.launcher]))

    def test_leaves_files_of_the_same_names_that_it_did_not_make(self):
        os.makedirs(self.desktop)
        os.makedirs(self.nautilus)
        os.makedirs(self.caja)
        with open(self.launcher, "w") as f:  # say, the installer's shortcut, or the user's own
            f.write("[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %F\n")
        with open(os.path.join(self.nautilus, "Resize with Pixshrink"), "w") as f:
            f.write("#!/bin/sh\n# the user's own\n")
        os.symlink("/usr/local/bin/my-resizer", os.path.join(self.caja, "Resize with Pixshrink"))
        before = self.everything_of_the_users()
        status, lines = self.run_program("--desktop-launcher", "--remove")
        self.assertEqual(status, 0)
        self.assertEqual(lines, [
            "Desktop launcher: %s was not written by pixshrink --desktop-launcher; left as it is"
            % self.launcher,
            "Nautilus: %s was not made by pixshrink --desktop-launcher; left as it is"
            % os.path.join(self.nautilus, "Resize with Pixshrink"),
            "Caja: %s was not made by pixshrink --desktop-launcher; left as it is"
            % os.path.join(self.caja, "Resize with Pixshrink")])
        self.assertEqual(self.everything_of_the_users(), before)

    def test_remove_is_an_option_only_after_desktop_launcher(self):
        self.box.install_recorders()
        # Elsewhere it is a slip, said in one line; nothing is removed or made.
        for args in (["--remove"], ["--remove", "--desktop-launcher"],
                     ["--desktop-launcher", "--remove", "x.png"]):
            with self.subTest(args=args):
                result = self.box.pixshrink(*args)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(len(result.stderr.decode().splitlines()), 1, result.stderr)
                self.assertEqual(self.box.calls(), [])
        result = self.box.pixshrink("--", "--remove", "--desktop-launcher")  # files so named
        self.assertEqual(result.stdout.decode().count("converting: "), 2)


def resize(terminal, columns):
    """What a terminal emulator does when its window is resized: the kernel
    tells the programs in the foreground (SIGWINCH)."""
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def album_of(folder, count, size="64x48"):
    """`count` small photos in `folder`: one made, the rest its copies."""
    os.makedirs(folder, exist_ok=True)
    first = os.path.join(folder, "img0000.jpg")
    make_image(first, size, "plasma:")
    for i in range(1, count):
        shutil.copyfile(first, os.path.join(folder, "img%04d.jpg" % i))


class ProgressLine(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()

    def test_follows_the_terminal_narrowed_mid_run(self):
        album_of(self.box.path("Holiday"), 240, "640x480")
        resized_at = []

        def narrow_after_the_first_update(shown, terminal):
            if not resized_at and shown.count(b"\r") >= 2:
                resize(terminal, 20)
                resized_at.append(len(shown))

        shown, status = drive_terminal(self.box.env(), self.box.work, ["Holiday"],
                                       narrow_after_the_first_update)
        self.assertEqual(status, 0, shown)
        self.assertTrue(resized_at, shown)
        # What was drawn after the terminal had time to answer the resize:
        # each update fits 19 columns, in place, and no update is a new line.
        after = shown[resized_at[0]:]
        after = after[after.index(b"\r", after.index(b"\r") + 1):]
        self.assertTrue(after.endswith(b"\r\n"), after)
        body, summary = after[:-2].rsplit(b"\r", 1)
        self.assertNotIn(b"\n", body)
        drawn = [part for part in body.split(b"\r") if part.strip()]
        self.assertGreater(len(drawn), 3, shown)
        for part in drawn:
            self.assertLessEqual(len(part.decode()), 19, part)
        self.assertTrue(summary.startswith(b"240 copies in Holiday/resized"), summary)

    def test_no_progress_line_where_the_terminal_cannot_redraw(self):
        album_of(self.box.path("Holiday"), 12)
        env = dict(self.box.env(), TERM="dumb")
        shown, status = drive_terminal(env, self.box.work, ["Holiday"], lambda *_: None)
        self.assertEqual(status, 0, shown)
        self.assertNotIn(b"\r", shown.replace(b"\r\n", b"\n"))
        self.assertTrue(shown.startswith(b"converting: Holiday\r\n12 copies in Holiday/resized"),
                        shown)


# The system's Python, which has D-Bus (python3-dbus, python3-gi).
SYSTEM_PYTHON = "/usr/bin/python3"


def system_python_has_dbus():
    return os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, "-c", "import dbus, dbus.mainloop.glib; from gi.repository import GLib"],
        capture_output=True).returncode == 0


@unittest.skipUnless(shutil.which("dbus-daemon") and shutil.which("gdbus") and
                     system_python_has_dbus(), "needs dbus-daemon, gdbus, python3-dbus, python3-gi")
class DesktopNotification(E2ETestCase):
    """A session bus of the test's own, with a notification service that
    records what it is sent."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        make_image(self.box.path("photo.png"), "1200x900", "gradient:gold-teal")
        album_of(self.box.path("Holiday"), 3)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.stop, self.bus)
        self.address = self.bus.stdout.readline().strip()
        self.assertTrue(self.address.startswith("unix:"), self.address)
        self.log = os.path.join(self.box.root, "notifications.log")

    @staticmethod
    def stop(process):
        process.terminate()
        process.wait(timeout=30)
        process.stdout.close()

    def start_service(self):
        service = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(TESTS, "notification_recorder.py"), self.log],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop, service)
        self.assertEqual(service.stdout.readline().strip(), "ready")

    def env(self, **extra):
        env = dict(self.box.env(), DBUS_SESSION_BUS_ADDRESS=self.address)
        env.update(extra)
        return env

    def notifications(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def run_in_window(self, env, *items):
        """As the launcher starts it: in a terminal window of its own; a key
        is pressed when it waits for one."""
        def press_a_key_when_asked(shown, terminal):
            if shown.endswith(b"Press any key to close this window.\r\n"):
                os.write(terminal, b" ")
        return drive_terminal(env, self.box.work, list(items), press_a_key_when_asked)

    def test_every_copy_made_from_the_desktop_is_told_to_the_desktop(self):
        self.start_service()
        shown, status = self.run_in_window(self.env(PIXSHRINK_STARTED_FROM="desktop"),
                                           self.box.path("photo.png"), "Holiday")
        self.assertEqual(status, 0, shown)
        self.assertEqual(self.notifications(), [{
            "app": "Pixshrink", "icon": "pixshrink", "summary": "Pixshrink: every copy is made",
            "body": "photo_800.jpg in %s\nHoliday/resized in %s" % (self.box.work,
                                                                    self.box.work),
            "timeout": -1}])

    def test_copies_that_show_a_place_are_told_to_the_desktop_too(self):
        # The window closes at once: the notification is where the line is read.
        self.box.install_noting_recorders()
        self.start_service()
        shown, status = self.run_in_window(
            self.env(PIXSHRINK_STARTED_FROM="desktop", PIXSHRINK_TEST_GPS="1"),
            self.box.path("photo.png"), "Holiday")
        self.assertEqual(status, 0, shown)
        notice = "2 copies show where they were taken (--no-metadata leaves that out)."
        self.assertTrue(shown.endswith((notice + "\r\n").encode()), shown)
        self.assertEqual([n["body"] for n in self.notifications()], [
            "photo_800.jpg in %s\nHoliday/resized in %s\n%s" % (self.box.work, self.box.work,
                                                               notice)])

    def test_never_from_a_terminal_or_a_script_nor_after_a_failure(self):
        self.start_service()
        cases = [  # environment, items, exit status
            (self.env(), ["photo.png"], 0),  # typed in a terminal
            (self.env(PIXSHRINK_STARTED_FROM="desktop"), ["photo.png", "missing.png"], 1),
        ]
        for env, items, expected in cases:
            with self.subTest(items=items):
                shown, status = self.run_in_window(env, *items)
                self.assertEqual(status, expected, shown)
        script = self.box.run(PIXSHRINK, ["photo.png"], stdin=b"")  # no terminal at all
        self.assertEqual(script.returncode, 0)
        self.assertEqual(self.notifications(), [])

    def test_silently_nothing_without_a_service_or_without_gdbus(self):
        self.box.install_recorders()  # stand-ins that need no PATH
        # A PATH with ImageMagick on it and nothing else: no gdbus, no notify-send.
        only_imagemagick = self.box.path("only-imagemagick")
        os.makedirs(only_imagemagick)
        os.symlink(shutil.which("convert"), os.path.join(only_imagemagick, "convert"))
        cases = [  # what the desktop lacks: PATH
            ("no notification service on the bus", os.environ["PATH"]),
            ("neither gdbus nor notify-send", only_imagemagick),
        ]
        for lacking, path in cases:
            with self.subTest(lacking=lacking):
                shown, status = self.run_in_window(
                    self.env(PIXSHRINK_STARTED_FROM="desktop", PATH=path), "photo.png")
                self.assertEqual(status, 0, shown)
                self.assertEqual(shown.replace(b"\x1b]0;Pixshrink\x07", b""),
                                 b"converting: photo.png\r\n[convert.exe ran]\r\n")


class NamesAsGiven(E2ETestCase):
    def test_lines_name_files_as_the_user_did_each_line_first(self):
        self.box.install_adapter()
        make_image(self.box.path("-photo.png"), "400x300")
        make_image(self.box.path("-photo_800.jpg"), "1000x1000")
        result = self.box.pixshrink("--", "-photo.png", "-photo_800.jpg", "@missing.png",
                                    merged=True)
        self.assertEqual(result.returncode, 1)
        lines = [re.sub(r", [0-9.]+ (bytes|KB)$", ", SIZE", line)
                 for line in result.stdout.decode().splitlines()]
        self.assertEqual(lines, [
            "converting: -photo.png",
            "-photo_800 (2).jpg: 800x600, SIZE",
            "-photo.png: copy named -photo_800 (2).jpg, since -photo_800.jpg is a dropped file",
            "converting: -photo_800.jpg",
            "-photo_800_800.jpg: 800x800, SIZE",
            "converting: @missing.png",
            "@missing.png: no copy (no such file)"])
        self.assertNotIn("./", result.stdout.decode())


class StopWithCtrlC(E2ETestCase):
    """Ctrl+C typed into the terminal, as a user stops a long folder."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()

    def test_keeps_every_copy_the_progress_line_counted_and_says_so(self):
        album_of(self.box.path("Holiday"), 400, "320x240")
        typed_at = []

        def ctrl_c_midway(shown, terminal):
            counts = [int(n) for n in re.findall(rb"\r(\d+)/400 ", shown)]
            if not typed_at and counts and counts[-1] >= 60:
                os.write(terminal, b"\x03")
                typed_at.append(counts[-1])

        shown, status = drive_terminal(self.box.env(), self.box.work, ["Holiday"], ctrl_c_midway)
        self.assertTrue(typed_at, shown)
        self.assertEqual(status, 130, shown[-300:])
        lines = shown.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        last = lines[-2].rsplit(b"\r", 1)[-1].decode()
        made = int(re.fullmatch(r"Stopped: (\d+) copies made in Holiday/resized; the rest got "
                                r"none\.", last).group(1))
        self.assertEqual(shown.count(b"Stopped:"), 1)
        counted = max(int(n) for n in re.findall(rb"\r(\d+)/400 ", shown))
        resized = self.box.path("Holiday", "resized")
        kept = os.listdir(resized)
        self.assertLessEqual(counted, made)
        self.assertLess(made, 400)
        self.assertEqual(len(kept), made, "no partial or temporary file is left")
        for name in kept:
            self.assertEqual(dimensions(os.path.join(resized, name)), "JPEG 800x600", name)  # enlarged, as described

    def test_file_items_made_before_the_stop_stay_and_are_counted(self):
        make_image(self.box.path("a.png"), "300x200")
        album_of(self.box.path("Holiday"), 400, "320x240")
        typed = []

        def ctrl_c_in_the_folder(shown, terminal):
            if not typed and re.search(rb"\r\d+/400 ", shown):
                os.write(terminal, b"\x03")
                typed.append(True)

        shown, status = drive_terminal(self.box.env(), self.box.work,
                                       ["a.png", "Holiday", "a.png"], ctrl_c_in_the_folder)
        self.assertEqual(status, 130, shown[-300:])
        self.assertEqual(dimensions(self.box.path("a_800.jpg")), "JPEG 800x533")
        self.assertNotIn(b"converting: a.png\r\nconverting", shown.split(b"Holiday")[-1])
        self.assertEqual(shown.count(b"Stopped:"), 1)


class WhatTheCopiesCameTo(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()

    def test_a_folder_summary_and_a_file_line_say_the_sizes(self):
        album_of(self.box.path("Holiday"), 3, "1600x1200")
        make_image(self.box.path("photo.png"), "1200x900", "plasma:")
        self.box.make_file("Holiday", "notes.txt", data=b"day one\n")
        result = self.box.pixshrink("photo.png", "Holiday", merged=True)
        self.assertEqual(result.returncode, 1)
        out = result.stdout.decode()
        copy_bytes = os.path.getsize(self.box.path("photo_800.jpg"))
        self.assertIn("converting: photo.png\nphoto_800.jpg: 800x600, %s\n" % human(copy_bytes),
                      out)
        photos = sum(os.path.getsize(self.box.path("Holiday", "img%04d.jpg" % i)) for i in range(3))
        copies = sum(os.path.getsize(self.box.path("Holiday", "resized", n))
                     for n in os.listdir(self.box.path("Holiday", "resized")))
        self.assertTrue(out.endswith(
            "\n3 copies in Holiday/resized (%s of photos, %s of copies); 1 file got none.\n"
            % (human(photos), human(copies))), out)

    def test_a_camera_card_says_where_its_photos_are(self):
        album_of(self.box.path("DCIM", "100CANON"), 5)
        album_of(self.box.path("DCIM", "101CANON"), 2)
        os.makedirs(self.box.path("DCIM", "MISC"))
        self.box.make_file("DCIM", "MISC", "autprint.mrk", data=b"[HDR]\n")
        result = self.box.pixshrink("DCIM")
        self.assertEqual((result.returncode, result.stdout.decode()), (0, (
            "converting: DCIM\n0 copies in DCIM/resized; 0 files got none.\n"
            "DCIM holds no images; its folders 100CANON (5 images) and 101CANON (2) were not "
            "entered: drop them instead.\n")))
        result = self.box.pixshrink("DCIM/100CANON")  # as the line says
        self.assertIn(b"5 copies in 100CANON/resized (", result.stdout)


def human(size):
    """Sizes as the summary shows them, worked out here as a user would."""
    if size < 1000:
        return "%d bytes" % size
    for unit in ("KB", "MB", "GB"):
        size /= 1000
        if round(size, 1) < 9.95:
            return "%.1f %s" % (size, unit)
        if round(size) < 1000:
            return "%d %s" % (round(size), unit)
    raise ValueError(size)


class OneCopyPerFile(E2ETestCase):
    def test_a_file_dropped_again_by_any_path_gets_no_second_copy(self):
        self.box.install_adapter()
        make_image(self.box.path("big.jpg"), "1600x1200")
        os.symlink(".", self.box.path("here"))
        os.symlink("big.jpg", self.box.path("link.jpg"))
        items = ["big.jpg", "./big.jpg", self.box.path("big.jpg"), "here/big.jpg", "link.jpg"]
        result = self.box.pixshrink(*items, merged=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[:2], ["converting: big.jpg", "big_800.jpg: 800x600, " +
                                     human(os.path.getsize(self.box.path("big_800.jpg")))])
        for item, line in zip(items[1:], lines[3::2]):
            self.assertEqual(line, "%s: same file as big.jpg, whose copy is big_800.jpg" % item)
        self.assertEqual(len(lines), 2 * len(items))
        self.assertEqual(sorted(os.listdir(self.box.work)),
                         ["big.jpg", "big_800.jpg", "here", "link.jpg"])
