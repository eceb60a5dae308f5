"""The folder a copy is written into is the folder that was checked, held
from the check to the end of the run: a folder swapped for a link to another
place mid-run receives nothing there, no partial file outlives the run, and
the summary counts only copies that are where it says. Copies are no more
public than their sources. End to end, with the real ImageMagick."""
import os
import re
import shutil
import subprocess
import threading
import time

from harness import PIXSHRINK, E2ETestCase, make_image, snapshot

PARTIAL = ".pixshrink-partial-"


class Swapper:
    """A watcher that, once `ready(folder)` holds, renames `folder` to
    FOLDER.real and puts a link to `elsewhere` in its place, as another user
    with write access to the dropped folder could. Polls every millisecond
    until it has swapped or is told to stop."""

    def __init__(self, folder, elsewhere, ready):
        self.folder = folder
        self.elsewhere = elsewhere
        self.ready = ready
        self.swapped = False
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while not self.done.is_set():
            try:
                if self.ready(self.folder):
                    os.rename(self.folder, self.folder + ".real")
                    os.symlink(self.elsewhere, self.folder)
                    self.swapped = True
                    return
            except OSError:
                pass
            time.sleep(0.001)

    def stop(self):
        self.done.set()
        self.thread.join()


def names_in(folder):
    try:
        return os.listdir(folder)
    except FileNotFoundError:
        return []


def first_copy_there(folder):
    return any(name.endswith(".jpg") and not name.startswith(".") for name in names_in(folder))


def partial_there(folder):
    return any(name.startswith(PARTIAL) for name in names_in(folder))


def partial_files(top):
    return [os.path.join(folder, name) for folder, _, names in os.walk(top)
            for name in names if name.startswith(PARTIAL)]


class OutputFolder(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        shutil.copy2(PIXSHRINK, self.box.install_dir)
        self.box.write_preferences(b"100\nresized\n")
        # Another place of the user's, where a link put in the copies' way leads.
        self.outside = os.path.join(self.box.root, "outside")
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "photo_100.jpg"), "wb") as f:
            f.write(b"the user's own file, not a copy")
        self.before_outside = snapshot(self.outside)

    def run_pixshrink(self, *items, umask=None):
        program = os.path.join(self.box.install_dir, "Pixshrink.exe")
        return subprocess.run([program] + list(items), cwd=self.box.work, env=self.box.env(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                              preexec_fn=None if umask is None else lambda: os.umask(umask))

    def assertNothingOutsideAndNothingPartial(self):
        self.assertEqual(snapshot(self.outside), self.before_outside)
        self.assertEqual(sorted(os.listdir(self.outside)), ["photo_100.jpg"])
        self.assertEqual(partial_files(self.box.root), [])

    def test_a_folder_swapped_for_a_link_mid_run_receives_nothing(self):
        cases = [  # name, items, folder swapped, when, files of the drop
            ("output folder after its first copy", ["drop"], "drop/resized", first_copy_there, 60),
            ("file item's folder while its copy is written", ["drop/sub/photo.png"], "drop/sub",
             partial_there, 1),
        ]
        for name, items, swapped, when, count in cases:
            with self.subTest(name):
                shutil.rmtree(self.box.path("drop"), ignore_errors=True)
                os.makedirs(self.box.path("drop"))
                if count == 1:  # large enough that the swap comes while it is read
                    make_image(self.box.path("drop", "sub", "photo.png"), "4000x3000",
                               "plasma:fractal")
                else:
                    make_image(self.box.path("drop", "a000.png"), "800x600", "plasma:fractal")
                    for i in range(1, count):
                        shutil.copy(self.box.path("drop", "a000.png"),
                                    self.box.path("drop", "a%03d.png" % i))
                folder = self.box.path(*swapped.split("/"))
                swapper = Swapper(folder, self.outside, when)
                try:
                    result = self.run_pixshrink(*items)
                finally:
                    swapper.stop()
                self.assertTrue(swapper.swapped, "the run ended before the swap")
                out = result.stdout.decode() + result.stderr.decode()
                self.assertNothingOutsideAndNothingPartial()
                self.assertEqual(result.returncode, 1, out)
                moved = "no copy (the copy's folder was moved or replaced during the run)"
                made = sorted(name for name in os.listdir(folder + ".real")
                              if name.endswith(".jpg"))
                if count == 1:
                    self.assertIn("photo.png: " + moved, out)
                    self.assertEqual(made, [])
                    continue
                # The summary names where the copies are, and counts those there.
                summary = re.search(r"^(\d+) cop(?:y|ies) in (.*?)(?: \([^()]* of copies\))?; "
                                    r"(\d+) files? got none\.$", out, re.MULTILINE)
                self.assertTrue(summary, out)
                self.assertEqual(int(summary.group(1)), len(made), out)
                self.assertGreater(len(made), 0)
                self.assertEqual(summary.group(2), "%s.real, where drop/resized was moved during "
                                 "the run" % os.path.join(os.path.realpath(self.box.path("drop")),
                                                          "resized"))
                self.assertEqual(int(summary.group(3)), count - len(made))
                self.assertEqual(out.count(moved), count - len(made), out)

    def test_copies_are_no_more_public_than_their_sources(self):
        modes = (0o600, 0o640, 0o755)
        for umask in (0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                album = "album%o" % umask
                files = "files%o" % umask
                for mode in modes:
                    for folder in (album, files):
                        source = self.box.path(folder, "p%o.png" % mode)
                        make_image(source, "300x200")
                        os.chmod(source, mode)
                items = [self.box.path(files, "p%o.png" % mode) for mode in modes]
                result = self.run_pixshrink(album, *items, umask=umask)
                self.assertEqual(result.returncode, 0, result.stderr)
                for mode in modes:
                    # As cp gives it, its owner always reading and writing it.
                    wanted = (mode | 0o600) & ~umask
                    for copy in (self.box.path(album, "resized", "p%o.jpg" % mode),
                                 self.box.path(files, "p%o_100.jpg" % mode)):
                        self.assertEqual(oct(os.stat(copy).st_mode & 0o7777), oct(wanted), copy)
