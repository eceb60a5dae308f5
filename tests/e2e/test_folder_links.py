"""Links in a dropped folder and copies made before, with the adapter over the
real ImageMagick: a link that leads out of the folder (a stranger's archive
pointing at the user's private photo) gets no copy and is never opened; links
within it, a folder reached by a link of its own and a dropped file that is a
link work as before; Pixshrink's own copies in a dropped folder are not
copied again."""
import os
import re
import shutil
import subprocess
import threading
import unittest

from harness import PIXSHRINK, E2ETestCase, dimensions, make_image, snapshot, unchanged

OUTSIDE = "a link to a file outside this folder; drop that file itself"
REPLACED = "replaced or moved while it was being copied; drop it again"

# Each case: the link's name in the dropped folder "drop", where it leads
# (relative to "drop"), other links it needs (path from the work folder,
# target), and what it gets: the copy's size, or the reason it gets none.
# The private picture is 300x100 (its copy 100x33), the folder's own
# pictures 200x100 (copies 100x50): a copy tells what it was made of.
CASES = [
    ("holiday.png", "{private}/secret.png", [], OUTSIDE),
    ("escape.png", "../private/secret.png", [], OUTSIDE),
    ("deep-escape.png", "sub/../../private/secret.png", [], OUTSIDE),
    ("chain.png", "../hop.png", [("hop.png", "private/secret.png")], OUTSIDE),
    ("through.png", "out/secret.png", [("drop/out", "../private")], OUTSIDE),
    ("alias.png", "photo.png", [], "JPEG 100x50"),
    ("deeper.png", "sub/inner.png", [], "JPEG 100x50"),
    ("absolute.png", "{work}/drop/photo.png", [], "JPEG 100x50"),
    ("roundabout.png", "../back.png", [("back.png", "drop/photo.png")], "JPEG 100x50"),
    ("gone.png", "../private/none.png", [], "a link to a file that does not exist"),
]


def opened_paths(log, for_reading_only=False):
    """Every path that a process opened, as the system resolved it (strace -y
    shows the file behind each descriptor it returns); with `for_reading_only`,
    those opened to be read (O_PATH, which reads nothing, left out)."""
    with open(log, encoding="latin-1") as f:
        lines = f.read().splitlines()
    if for_reading_only:
        lines = [line for line in lines if "O_PATH" not in line]
    return [m.group(1) for m in (re.search(r"\bopen(?:at2?)?\(.*= \d+<(.*)>$", line)
                                 for line in lines) if m]


class FolderLinks(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")
        self.work = os.path.realpath(self.box.work)
        self.secret = os.path.join(self.work, "private", "secret.png")

    def make_fixture(self):
        os.makedirs(self.box.path("drop", "sub"))
        os.makedirs(self.box.path("private"))
        make_image(self.secret, "300x100", "xc:blue")
        make_image(self.box.path("drop", "photo.png"), "200x100", "xc:red")
        make_image(self.box.path("drop", "sub", "inner.png"), "200x100", "xc:green")

    def clear_work(self):
        for name in os.listdir(self.box.work):
            path = self.box.path(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def traced_drop(self, *items, cwd=None, changed_meanwhile=False, for_reading_only=False):
        """Runs Pixshrink on `items` under strace; the result and every path
        opened (see opened_paths). No file there before is changed, unless
        the test changes them meanwhile."""
        before = snapshot(self.box.work)
        log = os.path.join(self.box.root, "strace.log")
        # LeakSanitizer cannot work under strace (a sanitized build's check).
        env = self.box.env()
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        result = subprocess.run(
            ["strace", "-f", "-qq", "-y", "-s", "4096", "-o", log,
             "-e", "trace=open,openat,openat2", "--", PIXSHRINK] + list(items),
            cwd=cwd or self.box.work, env=env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=300)
        opened = opened_paths(log, for_reading_only)
        os.remove(log)
        if not changed_meanwhile:
            self.assertEqual(unchanged(before, snapshot(self.box.work)), before,
                             "files there before unchanged")
        return result, opened

    def test_a_link_out_of_the_dropped_folder_gets_no_copy_and_is_never_opened(self):
        for name, target, extra, outcome in CASES:
            with self.subTest(link=name):
                self.clear_work()  # each case on a fixture of its own, whatever the last did
                self.make_fixture()
                for path, to in extra:
                    os.symlink(to, self.box.path(path))
                os.symlink(target.format(private=os.path.dirname(self.secret), work=self.work),
                           self.box.path("drop", name))
                result, opened = self.traced_drop("drop")
                shown = result.stderr.decode()
                copy = self.box.path("drop", "resized", os.path.splitext(name)[0] + ".jpg")
                if outcome.startswith("JPEG"):
                    self.assertEqual(dimensions(copy), outcome)
                    self.assertEqual(result.returncode, 0, shown)
                    self.assertIn(b"2 copies in drop/resized", result.stdout)
                else:
                    self.assertIn("%s: no copy (%s)\n" % (name, outcome), shown)
                    self.assertFalse(os.path.exists(copy))
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"1 copy in drop/resized", result.stdout)
                    self.assertIn(b"; 1 file got none.", result.stdout)
                self.assertEqual(dimensions(self.box.path("drop", "resized", "photo.jpg")),
                                 "JPEG 100x50")
                # The private picture: not even its header was read.
                self.assertNotIn(self.secret, opened)
                self.assertTrue(any(path.endswith("/drop/photo.png") for path in opened))

    def test_a_file_swapped_for_a_link_while_the_folder_is_copied_is_never_read(self):
        # Someone who may write in the dropped folder (a shared one) puts a
        # link to the private picture in a file's place, and takes it back,
        # over and over while the run goes on: whatever moment each file is
        # looked at, the private picture is never read, nor is any copy of it.
        self.make_fixture()
        names = ["p%02d.png" % i for i in range(40)]
        # A subfolder's files are looked at too (for the note on subfolders).
        swapped = names + [os.path.join("sub", "s%d.png" % i) for i in range(5)]

        def kept(name):  # the file's second name, to put it back by
            return self.box.path("drop", os.path.dirname(name), "." + os.path.basename(name))
        for name in swapped:
            make_image(self.box.path("drop", name), "200x100", "xc:red")
            os.link(self.box.path("drop", name), kept(name))
        stop = threading.Event()

        def swap():
            while not stop.is_set():
                for kind in ("link", "file"):  # each name a link half of the time
                    for name in swapped:
                        spare = self.box.path("drop", ".spare")
                        if kind == "link":
                            os.symlink(self.secret, spare)
                        else:
                            os.link(kept(name), spare)
                        os.replace(spare, self.box.path("drop", name))
        swapper = threading.Thread(target=swap)
        swapper.start()
        try:
            result, opened = self.traced_drop("drop", changed_meanwhile=True,
                                              for_reading_only=True)
        finally:
            stop.set()
            swapper.join()
        self.assertNotIn(self.secret, opened)
        shown = result.stderr.decode()
        copies = os.listdir(self.box.path("drop", "resized"))
        self.assertGreater(len(copies), 0, shown)
        for copy in copies:
            self.assertEqual(dimensions(self.box.path("drop", "resized", copy)), "JPEG 100x50",
                             copy)
        # Those without a copy say why: a link to a file outside at the moment
        # it was looked at, or replaced after that.
        for name in names:
            if name[:-4] + ".jpg" not in copies:
                self.assertTrue(re.search(r"^%s: no copy \((%s|%s)\)$" % (
                    re.escape(name), re.escape(OUTSIDE), re.escape(REPLACED)), shown, re.M),
                    shown)

    def test_a_folder_reached_by_a_link_of_its_own_works_as_before(self):
        os.makedirs(self.box.path("data", "Pictures"))
        make_image(self.box.path("data", "Pictures", "photo.png"), "200x100", "xc:red")
        os.symlink("photo.png", self.box.path("data", "Pictures", "alias.png"))
        os.symlink(os.path.join(self.work, "data", "Pictures"), self.box.path("Pictures"))
        result, _ = self.traced_drop("Pictures")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("photo.jpg", "alias.jpg"):
            self.assertEqual(dimensions(self.box.path("data", "Pictures", "resized", name)),
                             "JPEG 100x50")

    def test_a_dropped_file_that_is_a_link_is_followed(self):
        # The user's own choice: dropped as a file, wherever it leads.
        self.make_fixture()
        os.symlink(self.secret, self.box.path("holiday.png"))
        result, opened = self.traced_drop("holiday.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(dimensions(self.box.path("holiday_100.jpg")), "JPEG 100x33")
        self.assertIn(self.secret, opened)


class EarlierCopies(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")

    def test_copies_made_before_are_not_copied_again(self):
        os.makedirs(self.box.path("album"))
        make_image(self.box.path("album", "photo.jpg"), "400x300", "plasma:fractal")
        make_image(self.box.path("album", "beach.png"), "200x100", "xc:red")
        made = self.box.pixshrink("album/photo.jpg", timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)
        # Named like a copy, made by someone else: the user's, copied.
        make_image(self.box.path("album", "other_100.jpg"), "400x200", "xc:blue")
        cases = [  # dropped, the lines for copies made before, copies, summary
            ("album", ["photo_100.jpg"], ["beach.jpg", "other_100.jpg", "photo.jpg"],
             "3 copies in album/resized"),
            # A folder of copies dropped again: nothing to do, and not a failure.
            ("album/resized", ["beach.jpg", "other_100.jpg", "photo.jpg"], [],
             "0 copies in resized/resized; 0 files got none."),
        ]
        for folder, earlier, copies, summary in cases:
            with self.subTest(folder=folder):
                before = snapshot(self.box.work)
                result = self.box.pixshrink(folder, timeout=300)
                after = snapshot(self.box.work)
                self.assertEqual(unchanged(before, after), before, "files there before unchanged")
                self.assertEqual(result.returncode, 0, result.stderr)
                shown = result.stderr.decode()
                for name in earlier:
                    self.assertIn("%s: a copy made by Pixshrink, not copied again\n" % name, shown)
                self.assertNotIn("no copy", shown)
                self.assertIn(summary, result.stdout.decode())
                self.assertIn("; 0 files got none.", result.stdout.decode())
                self.assertEqual(sorted(os.listdir(self.box.path(folder, "resized"))), copies)


if __name__ == "__main__":
    unittest.main()
