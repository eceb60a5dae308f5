"""Stops and odd conditions with the real adapter and ImageMagick: a stop at
any moment ends everything and leaves no partial file; pipes, sockets and
devices are never opened; closed standard streams change nothing; starting
ImageMagick says why it failed, and never from the dropped folder."""
import os
import random
import shutil
import signal
import socket
import subprocess
import time

from harness import PIXSHRINK, E2ETestCase, dimensions, make_image, sizes_left_out

PARTIAL = ".pixshrink-partial-"


def session_processes(session):
    """Every process of `session` still alive (zombies are gone)."""
    alive = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                text = f.read()
        except OSError:
            continue
        fields = text[text.rindex(")") + 2:].split()
        if int(fields[3]) == session and fields[0] != "Z":  # state, ..., session
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                alive.append((int(entry), f.read().replace(b"\0", b" ").decode(errors="replace")))
    return alive


def partial_files(folder):
    return [os.path.join(top, name) for top, _, names in os.walk(folder)
            for name in names if name.startswith(PARTIAL)]


def is_whole_jpeg(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"\xff\xd8") and data.rstrip(b"\0").endswith(b"\xff\xd9")


class Stops(E2ETestCase):
    """SIGINT and SIGHUP go to the whole group, as a terminal sends them;
    SIGTERM to Pixshrink alone, as `timeout` or a session manager sends it,
    and to the whole group. Each at a random moment: before an adapter
    starts, before or after ImageMagick's exec, while it writes."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.album = self.box.path("album")
        os.makedirs(self.album)
        make_image(os.path.join(self.album, "p00.png"), "1200x900", "plasma:fractal")
        for i in range(1, 10):
            shutil.copy(os.path.join(self.album, "p00.png"), os.path.join(self.album, "p%02d.png" % i))
        self.items = sorted(os.path.join("album", n) for n in os.listdir(self.album))

    def stop_at(self, items, delay, signal_number, whole_group):
        run = subprocess.Popen([PIXSHRINK] + items, cwd=self.box.work, env=self.box.env(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
        time.sleep(delay)
        try:
            (os.killpg if whole_group else os.kill)(run.pid, signal_number)
        except ProcessLookupError:
            pass  # it ended first
        out, _ = run.communicate(timeout=60)
        deadline = time.monotonic() + 5  # a second is the aim; a busy machine gets slack
        while session_processes(run.pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(session_processes(run.pid), [], "left running")
        return run.returncode, out.decode(errors="replace")

    def test_a_stop_at_any_moment_ends_everything_and_leaves_no_partial_file(self):
        cases = [(signal.SIGINT, True), (signal.SIGHUP, True), (signal.SIGTERM, False),
                 (signal.SIGTERM, True)]
        chance = random.Random(int(os.environ.get("PIXSHRINK_STOP_SEED", time.time())))
        forms = {"folder": ["album"], "file items": self.items}
        # The moments are drawn within a whole run's length on this machine:
        # a fixed range would find a fast machine already done every time.
        lengths = {form: self.unstopped_length(items) for form, items in forms.items()}
        rounds = []
        for signal_number, whole_group in cases:
            for form in forms:
                rounds.append((signal_number, whole_group, form,
                               chance.uniform(0.0, lengths[form])))
        stopped_early = 0
        for signal_number, whole_group, form, delay in rounds:
            with self.subTest(signal=signal_number.name, group=whole_group, form=form,
                              delay=round(delay, 2), length=round(lengths[form], 2)):
                status, out = self.stop_at(forms[form], delay, signal_number, whole_group)
                self.assertEqual(partial_files(self.box.work), [], out)
                for top, _, names in os.walk(self.album):
                    for name in names:
                        if name.endswith(".jpg"):
                            self.assertTrue(is_whole_jpeg(os.path.join(top, name)), name)
                if status != 0:
                    stopped_early += 1
                self.remove_copies()
        self.assertGreater(stopped_early, 0, "no round was stopped before its end")

    def unstopped_length(self, items):
        started = time.monotonic()
        run = subprocess.run([PIXSHRINK] + items, cwd=self.box.work, env=self.box.env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        length = time.monotonic() - started
        self.assertEqual(run.returncode, 0, run.stdout.decode(errors="replace"))
        self.remove_copies()
        return length

    def remove_copies(self):
        shutil.rmtree(os.path.join(self.album, "resized"), ignore_errors=True)
        for folder in (self.album, self.box.work):
            for name in os.listdir(folder):
                if name.endswith(".jpg"):
                    os.remove(os.path.join(folder, name))

    def test_nothing_of_the_run_is_left_running(self):
        length = self.unstopped_length(["album"])
        # At once, then early, midway and late in a run of this machine's pace.
        for signal_number, whole_group, share in [(signal.SIGTERM, False, 0.0),
                                                   (signal.SIGTERM, False, 0.3),
                                                   (signal.SIGINT, True, 0.6),
                                                   (signal.SIGHUP, True, 0.9)]:
            with self.subTest(signal=signal_number.name, share=share):
                run = subprocess.Popen([PIXSHRINK, "album"], cwd=self.box.work,
                                       env=self.box.env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
                time.sleep(share * length)
                (os.killpg if whole_group else os.kill)(run.pid, signal_number)
                run.wait(timeout=60)
                deadline = time.monotonic() + 5
                while session_processes(run.pid) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(session_processes(run.pid), [])
                self.assertEqual(partial_files(self.album), [])
                self.remove_copies()


class OddEntries(E2ETestCase):
    """Pipes, sockets and devices, dropped or reached through a link, are
    named with their reason and never opened: nothing waits on them."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.sockets = []

    def tearDown(self):
        for s in self.sockets:
            s.close()

    def make_socket(self, path):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
        self.sockets.append(s)

    def test_file_items_that_are_no_files(self):
        os.mkfifo(self.box.path("pipe.png"))
        self.make_socket(self.box.path("socket.jpg"))
        os.symlink("/dev/zero", self.box.path("zero.jpg"))
        os.symlink("pipe.png", self.box.path("to-pipe.jpg"))
        make_image(self.box.path("good.png"), "400x200")
        items = ["pipe.png", "socket.jpg", "zero.jpg", "to-pipe.jpg", "/dev/null", "good.png"]
        result = self.box.pixshrink(*items, timeout=60)
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 1)
        for item in ("pipe.png", "socket.jpg", "zero.jpg", "/dev/null"):
            self.assertIn(item + ": no copy (a pipe or device, not a file)\n", err)
        # A link to a pipe dropped beside it is that pipe again, never opened.
        self.assertIn("to-pipe.jpg: same file as pipe.png, which got no copy\n",
                      result.stdout.decode())
        self.assertEqual(dimensions(self.box.path("good_800.jpg")), "JPEG 800x400")
        self.assertEqual(partial_files(self.box.work), [])
        self.assertFalse(os.path.exists("/dev/null_800.jpg"))

    def test_a_folder_with_links_to_devices_and_pipes_counts_every_entry(self):
        card = self.box.path("card")
        os.makedirs(card)
        for name in ("a.png", "b.png", "c.png"):
            make_image(os.path.join(card, name), "300x200")
        os.mkfifo(os.path.join(card, "pipe.png"))
        self.make_socket(os.path.join(card, "socket.jpg"))
        os.symlink("/dev/zero", os.path.join(card, "zero.jpg"))
        os.symlink("/dev/urandom", os.path.join(card, "random.png"))
        os.symlink("pipe.png", os.path.join(card, "to-pipe.jpg"))
        result = self.box.pixshrink("card", timeout=60)
        out, err = result.stdout.decode(), result.stderr.decode()
        self.assertEqual(result.returncode, 1)
        self.assertIn("3 copies in card/resized; 5 files got none.", sizes_left_out(out))
        for name in ("pipe.png", "socket.jpg", "zero.jpg", "random.png", "to-pipe.jpg"):
            self.assertIn(name + ": no copy (a pipe or device, not a file)\n", err)
        self.assertEqual(sorted(os.listdir(os.path.join(card, "resized"))),
                         ["a.jpg", "b.jpg", "c.jpg"])


class ClosedStreams(E2ETestCase):
    """A script's `>&-`, `<&-` or `2>&-` change nothing: the temporary copy
    never takes a standard stream's number, ImageMagick never lacks one."""

    def test_copies_are_made_as_usual(self):
        self.box.install_adapter()
        album = self.box.path("album")
        os.makedirs(album)
        for name in ("a.png", "b.png"):
            make_image(os.path.join(album, name), "400x300")
        make_image(self.box.path("photo.png"), "1000x500")
        for redirection in (">&-", "<&-", "2>&-", ">&- 2>&-", ">&- <&- 2>&-", ">/dev/full"):
            with self.subTest(redirection=redirection):
                self.assertEqual(self.run_closed(redirection), "status 0")
                self.assertEqual(dimensions(self.box.path("photo_800.jpg")), "JPEG 800x400")
                self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                                 ["a.jpg", "b.jpg"])
                self.assertEqual(partial_files(self.box.work), [])
                os.remove(self.box.path("photo_800.jpg"))
                shutil.rmtree(os.path.join(album, "resized"))

    def run_closed(self, redirection):
        """Pixshrink with its streams as `redirection` leaves them; its status."""
        read_end, write_end = os.pipe()
        subprocess.run(["sh", "-c", '"$0" photo.png album %s; echo "status $?" >&%d'
                        % (redirection, write_end), PIXSHRINK],
                       cwd=self.box.work, env=self.box.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       pass_fds=(write_end,), timeout=120)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            return f.read().strip()


class StartingImageMagick(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        make_image(self.box.path("photo.png"), "1000x500")
        self.card = self.box.path("card")
        os.makedirs(self.card)
        make_image(os.path.join(self.card, "a.png"), "300x200")

    def run_with_path(self, path, *items, cwd=None):
        env = self.box.env()
        env["PATH"] = path
        return subprocess.run([PIXSHRINK] + list(items), cwd=cwd or self.box.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def test_an_imagemagick_that_cannot_start_is_said_so_with_the_reason(self):
        tools = os.path.join(self.box.root, "tools")
        os.makedirs(tools)
        for name in ("convert-im6.q16", "mogrify-im6.q16"):
            with open(os.path.join(tools, name), "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(os.path.join(tools, name), 0o644)  # not executable
        result = self.run_with_path(tools, "photo.png", "card")
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 1, err)
        self.assertIn("photo.png: no copy (ImageMagick could not be started: Permission denied)\n",
                      err)
        self.assertIn("a.png: no copy (ImageMagick could not be started: Permission denied)\n", err)
        self.assertNotIn("damaged", err)

    def test_a_program_in_the_dropped_folder_never_runs(self):
        """An empty or relative PATH entry means the current folder: the
        dropped folder, or the folder a console was opened in."""
        sentinel = os.path.join(self.box.root, "PLANTED-RAN")
        for name in ("convert-im6.q16", "convert", "magick", "mogrify-im6.q16", "mogrify"):
            planted = os.path.join(self.card, name)
            with open(planted, "w") as f:
                f.write("#!/bin/sh\necho \"$0\" >> '%s'\n" % sentinel)
            os.chmod(planted, 0o755)
        system = os.environ["PATH"]
        cases = [  # PATH, items, where Pixshrink starts
            (":" + system, ["card"], None),
            (system + ":", ["card"], None),
            ("." + os.pathsep + system, ["card"], None),
            (":" + system, ["a.png"], self.card),
            ("bin::" + system, [os.path.join(self.card, "a.png")], self.card),
        ]
        for path, items, cwd in cases:
            with self.subTest(path=path[:12], items=items):
                result = self.run_with_path(path, *items, cwd=cwd)
                self.assertFalse(os.path.exists(sentinel), "a planted program ran")
                # The copy comes from the system's ImageMagick; the planted
                # programs of a folder are its files, and no images.
                copy = os.path.join(self.card, "resized", "a.jpg") if items == ["card"] else \
                    os.path.join(self.card, "a_800.jpg")
                self.assertEqual(dimensions(copy), "JPEG 800x533", result.stderr)
                shutil.rmtree(os.path.join(self.card, "resized"), ignore_errors=True)
                if os.path.exists(os.path.join(self.card, "a_800.jpg")):
                    os.remove(os.path.join(self.card, "a_800.jpg"))


class MissingImageMagick(E2ETestCase):
    def test_one_line_no_folder_and_status_1(self):
        self.box.install_adapter()
        os.makedirs(self.box.path("pics"))
        make_image(self.box.path("pics", "a.png"), "300x200")
        env = self.box.env()
        env["PATH"] = os.path.join(self.box.root, "no-tools")
        result = subprocess.run([PIXSHRINK, "a.png", "pics"], cwd=self.box.work, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(), (
            "ImageMagick was not found: looked for convert-im6.q16, convert-im6.q16hdri, "
            "convert, magick in the PATH folders (%s); no copies made. Please install "
            "ImageMagick (on Debian or Ubuntu: sudo apt install imagemagick), then drop the "
            "items again.\n" % env["PATH"]))
        self.assertEqual(os.listdir(self.box.path("pics")), ["a.png"])
