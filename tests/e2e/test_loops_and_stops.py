"""Every loop ends and every stop stops, with the real adapter and
ImageMagick: names a system cannot take and folders a user may not write
cost only their own files, at once and with the true reason; a stop during
any of them ends the run within a second; a tool that died otherwise is said
so; only partial files of ended runs are removed, never a file of the
user's that merely has such a name."""
import os
import shutil
import signal
import subprocess
import time

from harness import PIXSHRINK, E2ETestCase, dimensions, make_image, snapshot, unchanged

NOBODY = 65534
PARTIAL = b".pixshrink-partial-"
TOO_LONG = "the copy's name would be longer than this system allows"


def session_processes(session):
    """The processes of `session` still alive (zombies are gone)."""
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
        if int(fields[3]) == session and fields[0] != "Z":
            alive.append(int(entry))
    return alive


def named_process(session, name):
    """A process of `session` whose program is `name`; None when there is none."""
    for pid in session_processes(session):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == name:
                    return pid
        except OSError:
            continue
    return None


def status_as_a_shell_sees_it(returncode):
    return 128 - returncode if returncode < 0 else returncode


def ended_process_id():
    """The id of a process that has ended: one of this test's own, waited for."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


class LoopCases(E2ETestCase):
    """The attacker's cases, one fixture each: a name whose copy name passes
    255 bytes (dropped, or in a folder), and a `resized` that its user may
    not enter. Each costs its own file the copy with its reason; the run
    ends by itself, and a stop in it ends it within a second."""

    # name, what it makes (returns the items to drop), the lines said, the
    # copies that must be there (relative to the work folder), whether it
    # runs as an ordinary user
    CASES = [
        ("254-byte name dropped", "long_file_item",
         ["a" * 250 + ".png: no copy (%s)" % TOO_LONG], ["small_800.jpg"], False),
        ("83 Chinese characters dropped", "chinese_file_item",
         ["\u65e5" * 83 + ".png: no copy (%s)" % TOO_LONG], ["small_800.jpg"], False),
        ("255-byte name without a dot in a folder", "long_name_in_folder",
         ["b" * 255 + ": no copy (%s)" % TOO_LONG], ["album/resized/ok.jpg"], False),
        ("numbered name past 255 bytes in a folder", "numbered_name_too_long",
         ["c" * 250 + ".png: no copy (%s)" % TOO_LONG], ["album/resized/ok.jpg"], False),
        ("resized with mode 000", "unreadable_output_folder",
         ["ok.png: no copy (no permission to write in resized)",
          "other.png: no copy (no permission to write in resized)"], ["small_800.jpg"], True),
    ]

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        shutil.copy2(PIXSHRINK, self.box.install_dir)
        self.box.write_preferences(b"800\nresized\n")
        make_image(self.box.path("small.png"), "300x200")

    def long_file_item(self):
        shutil.copy(self.box.path("small.png"), self.box.path("a" * 250 + ".png"))
        return ["a" * 250 + ".png", "small.png"]

    def chinese_file_item(self):
        name = "\u65e5" * 83 + ".png"
        self.assertEqual(len(name.encode()), 253)
        shutil.copy(self.box.path("small.png"), self.box.path(name))
        return [name, "small.png"]

    def album(self, *names):
        os.makedirs(self.box.path("album"))
        for name in ("ok.png",) + names:
            shutil.copy(self.box.path("small.png"), self.box.path("album", name))
        return ["album"]

    def long_name_in_folder(self):
        return self.album("b" * 255)

    def numbered_name_too_long(self):
        """Its plain copy name is a file of the user's; the next, numbered
        one is too long."""
        items = self.album("c" * 250 + ".png")
        self.box.make_file("album", "resized", "c" * 250 + ".jpg", data=b"the user's own")
        return items

    def unreadable_output_folder(self):
        items = self.album("other.png")
        os.makedirs(self.box.path("album", "resized"))
        os.chmod(self.box.path("album", "resized"), 0)
        self.addCleanup(os.chmod, self.box.path("album", "resized"), 0o755)
        return items + ["small.png"]

    def as_ordinary_user(self):
        """What drops root's rights for a run (tests run as root in CI), or
        None when this already is an ordinary user."""
        if os.geteuid() != 0:
            return None
        subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), self.box.root], check=True)
        os.chmod(self.box.root, 0o755)

        def drop_rights():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        return drop_rights

    def start(self, items, ordinary_user):
        program = os.path.join(self.box.install_dir, "Pixshrink.exe")
        return subprocess.Popen([program] + items, cwd=self.box.work, env=self.box.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True,
                                preexec_fn=self.as_ordinary_user() if ordinary_user else None)

    def test_each_case_ends_by_itself_with_its_reason(self):
        for what, fixture, lines, copies, ordinary_user in self.CASES:
            with self.subTest(what):
                self.setUp_case_folder()
                items = getattr(self, fixture)()
                outside = snapshot(self.box.root, leave_out=None)
                run = self.start(items, ordinary_user)
                try:
                    out, _ = run.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    os.killpg(run.pid, signal.SIGKILL)
                    run.communicate()
                    self.fail("still searching after 60 s")
                shown = out.decode("utf-8", "replace")
                self.assertEqual(run.returncode, 1, shown)
                for line in lines:
                    self.assertIn(line + "\n", shown)
                for copy in copies:
                    self.assertEqual(dimensions(self.box.path(copy)), "JPEG 800x533")
                # Nothing but the copies is new, nothing there before changed.
                self.assertEqual(unchanged(outside, snapshot(self.box.root)), outside)
                self.assertEqual([p for p in snapshot(self.box.root) if PARTIAL in p], [])

    def setUp_case_folder(self):
        """Each case in a work folder of its own, the small image in it."""
        for name in os.listdir(self.box.work):
            path = self.box.path(name)
            if os.path.isdir(path):
                for top, folders, _ in os.walk(path):
                    for folder in folders:
                        os.chmod(os.path.join(top, folder), 0o755)
                shutil.rmtree(path)
            elif name != "small.png":
                os.remove(path)

    def test_a_stop_during_each_case_ends_the_run_within_a_second(self):
        # The cases run before a folder of large photos, so that the run is
        # still going when the stop comes.
        stops = [(signal.SIGINT, True), (signal.SIGTERM, False), (signal.SIGHUP, True)]
        photo = os.path.join(self.box.root, "photo.png")
        make_image(photo, "2400x1800", "plasma:fractal")
        for number, (what, fixture, _, _, ordinary_user) in enumerate(self.CASES):
            signal_number, whole_group = stops[number % len(stops)]
            with self.subTest(what, signal=signal_number.name):
                self.setUp_case_folder()
                items = getattr(self, fixture)()
                os.makedirs(self.box.path("photos"))
                for i in range(8):
                    shutil.copy(photo, self.box.path("photos", "p%d.png" % i))
                run = self.start(items + ["photos"], ordinary_user)
                # Well inside the case's own search, which used to go on for ever.
                time.sleep(0.5)
                sent = time.monotonic()
                (os.killpg if whole_group else os.kill)(run.pid, signal_number)
                out, _ = run.communicate(timeout=60)
                took = time.monotonic() - sent
                deadline = time.monotonic() + 5
                while session_processes(run.pid) and time.monotonic() < deadline:
                    time.sleep(0.05)
                shown = out.decode("utf-8", "replace")
                self.assertEqual(status_as_a_shell_sees_it(run.returncode), 128 + signal_number,
                                 shown)
                self.assertIn("Stopped: ", shown)
                self.assertLess(took, 1.0, shown)
                self.assertEqual(session_processes(run.pid), [], "left running")
                self.assertEqual([p for p in snapshot(self.box.work) if PARTIAL in p], [])


class ToolsThatEndOtherwise(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.album = self.box.path("album")
        make_image(os.path.join(self.album, "p0.png"), "2400x1800", "plasma:fractal")
        for i in range(1, 8):
            shutil.copy(os.path.join(self.album, "p0.png"), os.path.join(self.album, "p%d.png" % i))
        make_image(self.box.path("after.png"), "300x200")

    def test_a_killed_tool_is_said_so_and_the_run_goes_on(self):
        self.box.install_adapter()
        run = subprocess.Popen([PIXSHRINK, "album", "after.png"], cwd=self.box.work,
                               env=self.box.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
        adapter = None
        deadline = time.monotonic() + 30
        while adapter is None and time.monotonic() < deadline:
            adapter = named_process(run.pid, "mogrify.exe")
            time.sleep(0.02)
        self.assertIsNotNone(adapter, "the folder's tool never started")
        time.sleep(0.3)
        os.kill(adapter, signal.SIGKILL)
        out, _ = run.communicate(timeout=120)
        shown = out.decode()
        self.assertEqual(run.returncode, 1, shown)
        self.assertIn("album: copying ended early (mogrify.exe ended by signal 9, Killed); the "
                      "copies made until then stay in album/resized, the rest got none.\n", shown)
        self.assertNotIn("Stopped", shown)
        # Nobody asked the run to stop: the next item gets its copy.
        self.assertEqual(dimensions(self.box.path("after_800.jpg")), "JPEG 800x533")

    def test_a_tool_that_ignores_a_stop_is_ended_within_a_second(self):
        for tool in ("convert.exe", "mogrify.exe"):
            path = os.path.join(self.box.install_dir, tool)
            with open(path, "w") as f:
                f.write("#!/usr/bin/env python3\nimport signal, time\n"
                        "for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):\n"
                        "    signal.signal(s, signal.SIG_IGN)\n"
                        "print('started', flush=True)\ntime.sleep(60)\n")
            os.chmod(path, 0o755)
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                run = subprocess.Popen([PIXSHRINK, "album"], cwd=self.box.work,
                                       env=self.box.env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       start_new_session=True)
                shown = b""
                while b"started" not in shown and len(shown) < 1000:
                    shown += run.stdout.readline()
                self.assertIn(b"started", shown)
                sent = time.monotonic()
                os.kill(run.pid, signal_number)  # Pixshrink alone: it passes the stop on
                run.communicate(timeout=60)
                took = time.monotonic() - sent
                self.assertEqual(status_as_a_shell_sees_it(run.returncode), 128 + signal_number)
                self.assertLess(took, 1.0)
                self.assertEqual(session_processes(run.pid), [], "left running")


class Leftovers(E2ETestCase):
    """Partial files of a run that was killed go; a file of the user's that
    merely has such a name stays, beside a dropped file and in `resized`."""

    def test_only_partial_files_of_ended_runs_go(self):
        self.box.install_adapter()
        make_image(self.box.path("photo.png"), "300x200")
        make_image(self.box.path("album", "a.png"), "300x200")
        os.makedirs(self.box.path("album", "resized"))
        # A copy of Pixshrink's, for the marked partial files.
        subprocess.run([os.path.join(self.box.install_dir, "convert.exe"), "photo.png",
                        "-filter", "catrom", "-resize", "100x100", "marked.jpg"],
                       cwd=self.box.work, env=self.box.env(), check=True, capture_output=True)
        with open(self.box.path("marked.jpg"), "rb") as f:
            marked = f.read()
        os.remove(self.box.path("marked.jpg"))
        with open(self.box.path("photo.png"), "rb") as f:
            png = f.read()
        outside = os.fsdecode(self.box.make_file("..", "outside", "kept.jpg", data=marked))
        ended = ended_process_id()
        stranger = subprocess.Popen(["sleep", "60"])  # a process id now another program's
        self.addCleanup(stranger.wait)
        self.addCleanup(stranger.kill)
        # name, content, whether it is removed
        cases = [
            ("%s99997-0-0.jpg", b"my notes, not a photo", False),
            ("%s{ended}-0-1.jpg", b"my notes, not a photo", False),
            ("%s{ended}-0-2.jpg", png, False),
            ("%s{ended}-0-3.txt", b"a list of mine", False),
            ("%s{ended}-0-4.jpg", b"", True),
            ("%s{ended}-0-5.jpg", marked, True),
            ("%s{ended}-0-6.txt", b"\x1e0\t/home/u/a.png\x1f", True),
            ("%s{stranger}-1-0.jpg", marked, True),
        ]
        folders = [self.box.work, self.box.path("album", "resized")]
        placed = {}
        for folder in folders:
            for pattern, content, removed in cases:
                name = (pattern % PARTIAL.decode()).format(ended=ended, stranger=stranger.pid)
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(content)
                placed[path] = (content, removed)
            # A link of that name to a copy outside: neither followed nor removed.
            os.symlink(outside, os.path.join(folder, "%s%d-2-0.jpg" % (PARTIAL.decode(), ended)))
        result = self.box.pixshrink("photo.png", "album", timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        for path, (content, removed) in placed.items():
            with self.subTest(os.path.relpath(path, self.box.work)):
                if removed:
                    self.assertFalse(os.path.exists(path))
                else:
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), content)
        for folder in folders:
            self.assertTrue(os.path.islink(os.path.join(
                folder, "%s%d-2-0.jpg" % (PARTIAL.decode(), ended))))
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), marked)
