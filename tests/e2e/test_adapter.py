"""What users really drop, through the shipped convert.exe and mogrify.exe and
the real ImageMagick: each case is a way copies used to be lost or spoiled.
After every run the sources are byte for byte as they were, and no temporary
file is left."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest
import zlib

from harness import (PIXSHRINK, E2ETestCase, children, colour_near, digest, dimensions,
                     make_image, psnr, rgb, run_on_terminal, snapshot, sizes_left_out, write_png,
                     write_png_bomb)

PARTIAL = ".pixshrink-partial-"
COPY = re.compile(rb"(/resized/|_[0-9]+( \([0-9]+\))?\.jpg$)")


def sources(folder):
    """Every file below `folder` but the copies, by its bytes."""
    return snapshot(folder, leave_out=COPY)


def leftovers(folder):
    return [os.path.join(top, name) for top, _, names in os.walk(folder)
            for name in names if name.startswith(PARTIAL)]


def write_wide_png(path, width, height):
    """A PNG wider than ImageMagick may make here."""
    row = b"\0" + b"\x80" * (width * 3)
    write_png(path, width, height, zlib.compress(row * height, 1))


def write_large_jpeg(path, width, height):
    """A JPEG larger than ImageMagick may hold here, encoded by cjpeg."""
    header = b"P6\n%d %d\n255\n" % (width, height)
    row = (bytes(range(256)) * (width * 3 // 256 + 1))[:width * 3]
    with open(path, "wb") as out:
        encoder = subprocess.Popen(["cjpeg", "-quality", "80"], stdin=subprocess.PIPE, stdout=out)
        encoder.stdin.write(header)
        for _ in range(height):
            encoder.stdin.write(row)
        encoder.stdin.close()
        assert encoder.wait() == 0


def process_gone(pid):
    """True once `pid` has ended (a zombie waiting for its reaper counts)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Adapter(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")

    def assertColour(self, image, at, expected):
        actual = rgb(image, *at)
        self.assertTrue(colour_near(actual, expected),
                        "%s at %s is %s, not %s" % (image, at, actual, expected))

    def copies_made_alone(self, folder, names):
        """The copy that each of `names` in `folder` gets as the only file of
        a folder of its own (all such folders dropped in one run), by name."""
        alone = self.box.path("alone")
        items = []
        for name in names:
            own = os.path.join(alone, name)
            os.makedirs(own)
            shutil.copy(os.path.join(folder, name), own)
            items.append(os.path.join("alone", name))
        self.run_checked(*items)
        copies = {}
        for name in names:
            with open(os.path.join(alone, name, "resized", os.path.splitext(name)[0] + ".jpg"),
                      "rb") as f:
                copies[name] = f.read()
        return copies

    def small_disk(self, name):
        """A 2 MB tmpfs mounted at `name` in the sandbox for this test (root only)."""
        folder = self.box.path(name)
        os.makedirs(folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", folder], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", folder])
        return folder

    def count_imagemagick_runs(self):
        """A convert that notes each run before the real one (see
        log_imagemagick_runs); returns what tells the runs so far."""
        return self.log_imagemagick_runs()

    def log_imagemagick_runs(self):
        """Puts a convert that notes each run's arguments on a line before the
        real one on the PATH, under each name the adapter may look for;
        returns what tells the runs so far."""
        real = shutil.which("convert")
        tools = os.path.join(self.box.root, "tools")
        os.makedirs(tools)
        log = os.path.join(self.box.root, "imagemagick-runs.log")
        for name in ("convert", "convert-im6.q16", "convert-im6.q16hdri"):
            with open(os.path.join(tools, name), "w") as f:
                f.write('#!/bin/sh\necho "$*" >> "%s"\nexec "%s" "$@"\n' % (log, real))
            os.chmod(os.path.join(tools, name), 0o755)
        self.box.extra_path = tools

        def runs():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                return f.read().split("\n")[:-1]
        return runs

    def run_checked(self, *items):
        """Runs Pixshrink and checks what must hold after any run."""
        before = sources(self.box.work)
        result = self.box.pixshrink(*items, timeout=300)
        self.assertStatusTellsWhetherEveryCopyWasMade(result)
        self.assertEqual(sources(self.box.work), before, "sources unchanged")
        self.assertEqual(leftovers(self.box.work), [], "temporary files left")
        return result

    def test_a_bad_source_never_spoils_an_older_copy(self):
        make_image(self.box.path("vacation.jpg"), "400x300", "plasma:fractal")
        self.run_checked("vacation.jpg")
        good = digest(self.box.path("vacation_100.jpg"))
        with open(self.box.path("vacation.jpg"), "rb") as f:
            self.original = f.read()
        cases = [  # what the source turned into, what the console says
            (b"\0" * 5000, "not an image"),  # its bytes name no reader, whatever its name
            (b"\xff\xd8" + b"\0" * 5000, "damaged or unreadable image"),
            (b"", "empty file"),
            (None, "damaged image: only part of it could be read"),
        ]
        for data, reason in cases:
            with self.subTest(reason):
                if data is None:  # the photo cut short, as by a broken download
                    data = self.original[:len(self.original) // 2]
                self.box.make_file("vacation.jpg", data=data)
                result = self.run_checked("vacation.jpg")
                self.assertEqual(result.stderr.decode(), "vacation.jpg: no copy (%s)\n" % reason)
                self.assertEqual(digest(self.box.path("vacation_100.jpg")), good)

    def test_one_bad_file_costs_no_other_file_its_copy(self):
        album = self.box.path("album")
        self.box.make_file("album", "desktop.ini", data=b"[.ShellClassInfo]\r\nIconResource=x\r\n")
        self.box.make_file("album", "0-empty.png", data=b"")
        self.box.make_file("album", "notes.txt", data=b"shopping list\n")
        for name in ("scan1.tiff", "scan2.tif", "zebra.png"):
            make_image(os.path.join(album, name), "400x200", "gradient:red-blue")
        make_image(os.path.join(album, "photo"), "200x400")  # an image without a dot
        self.box.make_file("album", ".hidden.png", data=b"")  # not part of the folder's files

        result = self.run_checked("album")

        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["photo.jpg", "scan1.jpg", "scan2.jpg", "zebra.jpg"])
        self.assertEqual(dimensions(os.path.join(album, "resized", "photo.jpg")), "JPEG 50x100")
        self.assertEqual(sorted(result.stderr.decode().splitlines()),
                         ["0-empty.png: no copy (empty file)", "desktop.ini: no copy (not an image)",
                          "notes.txt: no copy (not an image)"])
        self.assertEqual(sizes_left_out(result.stdout), b"converting: album\n"
                         b"4 copies in album/resized; 3 files got none.\n")

    def test_copies_made_together_are_those_made_alone(self):
        album = self.box.path("album")
        os.makedirs(album)
        # Enough files for the workers to take several at a time; a photo decoded
        # smaller just before a small JPEG that must not be; a damaged one last.
        for i in range(16):
            name = "img%02d.%s" % (i, ("png", "jpg", "gif")[i % 3])
            make_image(os.path.join(album, name), "%dx%d" % (300 + 7 * i, 120 + 80 * (i % 2)),
                       "plasma:fractal")
        make_image(os.path.join(album, "img04b.jpg"), "2000x1500", "plasma:fractal")
        make_image(os.path.join(album, "img04c.jpg"), "370x120", "plasma:fractal")
        self.box.make_file("album", "z.jpg", data=b"\xff\xd8" + b"\0" * 3000)
        runs = self.count_imagemagick_runs()

        result = self.run_checked("album")

        self.assertLess(len(runs()), 12, "several files to one ImageMagick process")
        self.assertEqual(result.stderr, b"z.jpg: no copy (damaged or unreadable image)\n")
        self.assertEqual(dimensions(os.path.join(album, "resized", "img04b.jpg")), "JPEG 100x75")
        names = [name for name in sorted(os.listdir(album)) if name.startswith("img")]
        for name, alone in self.copies_made_alone(album, names).items():
            with open(os.path.join(album, "resized", name[:-4] + ".jpg"), "rb") as f:
                self.assertEqual(f.read(), alone, name)

    def test_a_run_kept_to_one_core_starts_one_imagemagick_for_the_folder(self):
        # As taskset or a container's cpuset keeps it: a second worker would
        # only take turns with the first on the same core.
        album = self.box.path("album")
        for i in range(10):
            make_image(os.path.join(album, "p%02d.png" % i), "300x200")
        runs = self.count_imagemagick_runs()
        allowed = os.sched_getaffinity(0)
        os.sched_setaffinity(0, {min(allowed)})
        try:
            self.run_checked("album")
        finally:
            os.sched_setaffinity(0, allowed)
        self.assertEqual(len(runs()), 1, runs())
        self.assertEqual(len(os.listdir(os.path.join(album, "resized"))), 10)

    def test_sources_that_would_share_a_copy_both_get_one(self):
        make_image(self.box.path("a.jpg"), "400x200", "xc:red")
        make_image(self.box.path("a.png"), "200x400", "xc:blue")
        os.makedirs(self.box.path("album"))
        for name in ("a.jpg", "a.png"):
            shutil.copy(self.box.path(name), self.box.path("album", name))

        result = self.run_checked("a.jpg", "a.png", "album")

        self.assertEqual(dimensions(self.box.path("a_100.jpg")), "JPEG 100x50")
        self.assertEqual(dimensions(self.box.path("a_100 (2).jpg")), "JPEG 50x100")
        self.assertEqual(dimensions(self.box.path("album", "resized", "a.jpg")), "JPEG 100x50")
        self.assertEqual(dimensions(self.box.path("album", "resized", "a (2).jpg")), "JPEG 50x100")
        self.assertEqual(sizes_left_out(result.stdout.decode()),
                         "converting: a.jpg\nconverting: a.png\n"
                         "a.png: copy named a_100 (2).jpg, since a_100.jpg is the copy of an "
                         "earlier item\n"
                         "converting: album\n2 copies in album/resized; 0 files got none.\n")
        self.assertEqual(result.stderr.decode(),
                         "a.png: copy named a (2).jpg, since a.jpg is the copy of a.jpg\n")

    def test_one_copy_of_the_first_frame_on_white(self):
        subprocess.run(["convert", "-delay", "10", "-size", "200x100", "xc:red",
                        "-size", "100x100", "xc:blue", "-layers", "optimize",
                        self.box.path("anim.gif")], check=True)
        subprocess.run(["convert", "-size", "300x100", "xc:green", "xc:yellow", "xc:white",
                        self.box.path("pages.tiff")], check=True)
        subprocess.run(["convert", "-size", "200x200", "xc:none", "-fill", "black",
                        "-draw", "circle 100,100 100,40", self.box.path("logo.png")], check=True)
        os.makedirs(self.box.path("album"))
        for name in ("anim.gif", "pages.tiff", "logo.png"):
            shutil.copy(self.box.path(name), self.box.path("album", name))

        self.run_checked("anim.gif", "pages.tiff", "logo.png", "album")

        self.assertEqual(sorted(n for n in os.listdir(self.box.work) if n.endswith(".jpg")),
                         ["anim_100.jpg", "logo_100.jpg", "pages_100.jpg"])
        self.assertEqual(sorted(os.listdir(self.box.path("album", "resized"))),
                         ["anim.jpg", "logo.jpg", "pages.jpg"])
        for copies, suffix in ((self.box.work, "_100.jpg"), (self.box.path("album", "resized"), ".jpg")):
            anim, pages, logo = (os.path.join(copies, n + suffix) for n in ("anim", "pages", "logo"))
            self.assertEqual(dimensions(anim), "JPEG 100x50")
            self.assertColour(anim, (50, 25), (254, 0, 0))  # the first frame, red
            self.assertEqual(dimensions(pages), "JPEG 100x33")
            self.assertColour(pages, (50, 16), (0, 128, 1))  # the first page, green
            self.assertColour(logo, (0, 0), (255, 255, 255))  # transparency on white
            self.assertColour(logo, (50, 50), (0, 0, 0))

    def test_images_beyond_imagemagicks_limits_here(self):
        write_large_jpeg(self.box.path("panorama.jpg"), 17000, 8000)  # 136 MP, 17K wide
        write_wide_png(self.box.path("wide.png"), 17000, 10)

        result = self.run_checked("panorama.jpg", "wide.png")

        self.assertEqual(dimensions(self.box.path("panorama_100.jpg")), "JPEG 100x47")
        self.assertEqual(result.stderr.decode(),
                         "wide.png: no copy (too large for ImageMagick's limits here)\n")

    def test_reduced_decode_keeps_the_size_and_the_picture(self):
        source = self.box.path("photo.jpg")
        make_image(source, "2001x1333", "plasma:fractal")
        self.box.write_preferences(b"500\nresized\n")
        self.run_checked("photo.jpg")
        full = self.box.path("full.jpg")
        subprocess.run(["convert", source, "-filter", "catrom", "-resize", "500x500", full],
                       check=True)
        self.assertEqual(dimensions(self.box.path("photo_500.jpg")), dimensions(full))
        self.assertGreater(psnr(self.box.path("photo_500.jpg"), full), 35.0)

    def test_a_large_png_reduced_first_keeps_the_size_and_the_picture(self):
        # Four times the copy's size and more: averaged in whole blocks before
        # the resize. One stored on its side with the tag that turns it upright.
        self.box.write_preferences(b"500\nresized\n")
        upright = self.box.path("upright.png")
        subprocess.run(["convert", "-size", "2001x1333", "-seed", "3", "plasma:fractal", "-blur",
                        "0x1", "-depth", "16", upright], check=True)
        turned = self.box.path("turned.png")
        shutil.copyfile(upright, turned)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", turned],
                       check=True)
        for name, turn, size in (("upright", [], "JPEG 500x333"),
                                 ("turned", ["-rotate", "90"], "JPEG 333x500")):
            with self.subTest(name):
                self.run_checked(name + ".png")
                full = self.box.path(name + "-full.png")
                subprocess.run(["convert", upright, *turn, "-resize", "500x500", full], check=True)
                copy = self.box.path(name + "_500.jpg")
                self.assertEqual(dimensions(copy), size)
                self.assertEqual(dimensions(full).split()[1], size.split()[1])
                self.assertGreater(psnr(copy, full), 35.0)

    def test_names_imagemagick_would_read_as_formats(self):
        make_image(self.box.path("photo.png"), "400x200")
        self.run_checked("photo.png")
        good = digest(self.box.path("photo_100.jpg"))
        make_image(self.box.path("b:photo.png"), "200x400")

        self.run_checked("b:photo.png")

        self.assertEqual(dimensions(self.box.path("b:photo_100.jpg")), "JPEG 50x100")
        self.assertEqual(digest(self.box.path("photo_100.jpg")), good)

    def test_an_output_folder_that_is_the_folder_itself_is_refused(self):
        album = self.box.path("album")
        os.makedirs(album)
        make_image(os.path.join(album, "a.jpg"), "400x200")
        os.symlink(".", os.path.join(album, "resized"))

        result = self.run_checked("album")

        self.assertEqual(sorted(os.listdir(album)), ["a.jpg", "resized"])
        self.assertIn(b"No copies made in resized: it is this folder itself", result.stderr)

    def test_an_empty_name_is_no_such_file(self):
        result = self.run_checked("", "a.jpg")
        self.assertEqual(result.stderr.decode(), ": no copy (no such file)\n"
                                                 "a.jpg: no copy (no such file)\n")
        self.assertEqual(os.listdir(self.box.work), [])

    def test_an_output_folder_that_cannot_be_made_says_what_is_in_its_place(self):
        for album, make_resized, reason in (
                ("file", lambda path: open(path, "wb").close(), "it is a file, not a folder"),
                ("link", lambda path: os.symlink("gone", path), "it is a link to nothing")):
            with self.subTest(album):
                os.makedirs(self.box.path(album))
                make_image(self.box.path(album, "a.jpg"), "400x200")
                make_resized(self.box.path(album, "resized"))
                result = self.box.pixshrink(album)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(sorted(os.listdir(self.box.path(album))), ["a.jpg", "resized"])
                self.assertIn(("No copies made in resized: %s." % reason).encode(), result.stderr)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("mount"), "mounts a small tmpfs: root only")
    def test_a_write_protected_card_says_why_no_copy_was_made(self):
        card = self.small_disk("card")
        os.makedirs(os.path.join(card, "DCIM", "resized"))
        make_image(os.path.join(card, "DCIM", "a.jpg"), "400x200")
        subprocess.run(["mount", "-o", "remount,ro", card], check=True)

        result = self.run_checked("card/DCIM/a.jpg", "card/DCIM")

        self.assertEqual(result.stderr.decode().count(
            "a.jpg: no copy (cannot write in the copy's folder: Read-only file system)\n"), 2,
            result.stderr)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("mount"), "mounts a small tmpfs: root only")
    def test_a_full_disk_leaves_the_older_copies(self):
        disk = self.small_disk("disk")
        make_image(os.path.join(disk, "photo.png"), "300x200", "plasma:fractal")
        os.makedirs(os.path.join(disk, "album"))
        shutil.copy(os.path.join(disk, "photo.png"), os.path.join(disk, "album"))
        self.run_checked("disk/photo.png", "disk/album")
        copies = [os.path.join(disk, "photo_100.jpg"), os.path.join(disk, "album", "resized", "photo.jpg")]
        good = [digest(c) for c in copies]
        self.box.write_preferences(b"1500\nresized\n")
        os.rename(copies[0], os.path.join(disk, "photo_1500.jpg"))
        os.rename(copies[1], os.path.join(disk, "album", "resized", "photo.jpg"))
        copies[0] = os.path.join(disk, "photo_1500.jpg")
        filler = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while True:
                os.write(filler, b"\0" * 4096)
        except OSError:
            os.close(filler)

        result = self.run_checked("disk/photo.png", "disk/album")

        self.assertEqual([digest(c) for c in copies], good)
        self.assertEqual(result.stderr.decode().count("the disk is full"), 2, result.stderr)

    def test_ctrl_c_in_the_middle_of_a_folder_leaves_no_partial_copy(self):
        album = self.box.path("album")
        os.makedirs(album)
        make_image(os.path.join(album, "p000.png"), "1500x1500", "plasma:fractal")
        for i in range(1, 40):
            shutil.copy(os.path.join(album, "p000.png"), os.path.join(album, "p%03d.png" % i))
        before = sources(album)

        run = subprocess.Popen([PIXSHRINK, "album"], cwd=self.box.work, env=self.box.env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
        output = os.path.join(album, "resized")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not (os.path.isdir(output) and len(os.listdir(output)) >= 3):
            time.sleep(0.02)
        os.killpg(run.pid, signal.SIGINT)  # as Ctrl+C does: the whole foreground group
        run.communicate(timeout=60)
        while time.monotonic() < deadline:  # the tools end after Pixshrink
            try:
                os.killpg(run.pid, 0)
                time.sleep(0.05)
            except ProcessLookupError:
                break

        made = os.listdir(output)
        self.assertLess(len(made), 40, "stopped before the end")
        self.assertEqual([n for n in os.listdir(album) if n.startswith(".")] + leftovers(album), [])
        for name in made:
            self.assertEqual(dimensions(os.path.join(output, name)), "JPEG 100x100", name)
        self.assertEqual(sources(album), before)

    def test_progress_on_a_terminal(self):
        album = self.box.path("album")
        os.makedirs(album)
        for name in ("a.png", "b.png", "c.png"):
            make_image(os.path.join(album, name), "300x300")
        shown = run_on_terminal(self.box.env(), self.box.work, ["album"])
        self.assertIn(b"\r3/3 ", shown)
        self.assertTrue(sizes_left_out(shown).endswith(
            b"\r3 copies in album/resized; 0 files got none.\r\n"), shown)

    def test_progress_counts_files_as_imagemagick_makes_them(self):
        # Twelve photos for two workers: batches of three, each a second or more.
        album = self.box.path("album")
        os.makedirs(album)
        subprocess.run(["convert", "-size", "2000x1500", "gradient:red-blue", "-attenuate", "0.3",
                        "+noise", "Gaussian", os.path.join(album, "p00.png")], check=True)
        for i in range(1, 12):
            shutil.copy(os.path.join(album, "p00.png"), os.path.join(album, "p%02d.png" % i))
        resized = os.path.join(album, "resized")
        copies_when_first_counted = []

        def look(shown):
            if not copies_when_first_counted and b"\r1/12 " in shown:
                copies_when_first_counted.append(
                    len([n for n in os.listdir(resized) if not n.startswith(".")]))
        shown = run_on_terminal(self.box.env(), self.box.work, ["album"], on_output=look)
        # Counted as ImageMagick made it, not when its whole batch was put in place.
        self.assertEqual(copies_when_first_counted, [0], shown)
        for count in range(1, 13):
            self.assertIn(b"\r%d/12 " % count, shown)
        self.assertEqual(len(os.listdir(os.path.join(album, "resized"))), 12)

    def test_a_failing_file_in_a_batch_costs_only_itself(self):
        album = self.box.path("album")
        os.makedirs(album)
        good = []
        for i in range(12):
            name = "p%02d.%s" % (i, ("jpg", "png")[i % 2])
            make_image(os.path.join(album, name), "%dx%d" % (320 + 9 * i, 240), "plasma:fractal")
            good.append(name)
        make_image(os.path.join(album, "cut.jpg"), "300x200", "plasma:fractal")
        with open(os.path.join(album, "cut.jpg"), "r+b") as f:
            f.truncate(os.path.getsize(os.path.join(album, "cut.jpg")) // 2)
        # Damaged where ImageMagick reads it, not in the first bytes: one
        # that fails in the middle of its batch, and a clip among the photos.
        self.box.make_file("album", "p03b.jpg", data=b"\xff\xd8" + b"\0" * 3000)
        self.box.make_file("album", "p07b.MOV", data=b"\0\0\0\x18ftypqt  " + os.urandom(3000))
        runs = self.log_imagemagick_runs()

        before = sources(self.box.work)
        result = self.box.pixshrink("album", timeout=300)

        self.assertEqual(sources(self.box.work), before, "sources unchanged")
        self.assertEqual(leftovers(self.box.work), [], "temporary files left")
        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         sorted(n[:-4] + ".jpg" for n in good))
        self.assertIn(b"cut.jpg: no copy (damaged image: only part of it could be read)", result.stderr)
        self.assertIn(b"p03b.jpg: no copy (", result.stderr)
        self.assertIn(b"p07b.MOV: no copy (", result.stderr)
        # Each good photo read by one run only; each bad one by its batch,
        # if at all, and then alone.
        # A source is read through the folder held open: known by its own name.
        def reading(name):
            return [run for run in runs() if re.search(r"[:/]%s\[0\]" % re.escape(name), run)]
        for name in good:
            self.assertEqual(len(reading(name)), 1, (name, runs()))
        # A clip is known by its content and never reaches ImageMagick.
        self.assertEqual(reading("p07b.MOV"), [], runs())
        for name in ("cut.jpg", "p03b.jpg"):
            self.assertLessEqual(len(reading(name)), 2, (name, runs()))
            self.assertEqual(reading(name)[-1].count("[0]"), 1, "retried alone")
        self.assertLess(len(runs()), 14, "fewer runs than files")
        for name, alone in self.copies_made_alone(album, good).items():
            with open(os.path.join(album, "resized", name[:-4] + ".jpg"), "rb") as f:
                self.assertEqual(f.read(), alone, name)

    def test_an_image_bomb_is_refused_from_its_header(self):
        write_png_bomb(self.box.path("bomb.png"), 30000, 30000)
        self.assertLess(os.path.getsize(self.box.path("bomb.png")), 200 * 1024)
        os.makedirs(self.box.path("album"))
        shutil.copy(self.box.path("bomb.png"), self.box.path("album", "bomb.png"))
        make_image(self.box.path("album", "fine.png"), "300x200")
        runs = self.log_imagemagick_runs()

        before = sources(self.box.work)
        result = self.box.pixshrink("bomb.png", "album", timeout=120)

        self.assertEqual(sources(self.box.work), before)
        self.assertEqual(result.stderr.decode().splitlines(),
                         ["bomb.png: no copy (too large for ImageMagick's limits here)"] * 2)
        self.assertEqual(os.listdir(self.box.path("album", "resized")), ["fine.jpg"])
        self.assertFalse([run for run in runs() if "bomb.png" in run], "ImageMagick never read it")
        self.assertTrue(all("-limit memory 256MiB" in run and "-limit area 128MP" in run
                            for run in runs()), runs())

    def start_album_run(self, count=40, size="1500x1500"):
        """A folder slow enough to be caught in the middle; returns the run."""
        album = self.box.path("album")
        if not os.path.isdir(album):
            os.makedirs(album)
            make_image(os.path.join(album, "p000.png"), size, "plasma:fractal")
            for i in range(1, count):
                shutil.copy(os.path.join(album, "p000.png"), os.path.join(album, "p%03d.png" % i))
        return subprocess.Popen([PIXSHRINK, "album"], cwd=self.box.work, env=self.box.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)

    def wait_for_partial_files(self, run):
        output = self.box.path("album", "resized")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not leftovers(output):
            self.assertIsNone(run.poll(), "ended before it was caught")
            time.sleep(0.01)
        self.assertTrue(leftovers(output), "caught in the middle")

    def test_a_killed_run_leaves_its_partial_files_to_the_next(self):
        album = self.box.path("album")
        run = self.start_album_run()
        before = sources(album)
        self.wait_for_partial_files(run)
        os.killpg(run.pid, signal.SIGKILL)  # Pixshrink, the adapter and ImageMagick at once
        run.communicate(timeout=60)
        output = os.path.join(album, "resized")
        self.assertTrue(leftovers(output), "the killed run left partial files")
        # A partial file of a run still going stays: an adapter that waits,
        # passing other arguments on to ImageMagick, which reads its input.
        going = subprocess.Popen([os.path.join(self.box.install_dir, "convert.exe"), "-", "null:"],
                                 env=self.box.env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(going.wait)
        self.addCleanup(going.stdin.close)
        self.addCleanup(going.kill)
        running = os.path.join(output, ".pixshrink-partial-%d-0-0.jpg" % going.pid)
        open(running, "wb").close()
        beside = self.box.path(".pixshrink-partial-%d-0-3.jpg" % run.pid)
        open(beside, "wb").close()  # beside a file item's copy
        make_image(self.box.path("single.png"), "300x200")

        self.box.pixshrink("album", "single.png", timeout=300)

        self.assertEqual(leftovers(self.box.work), [running])
        self.assertEqual(sorted(n for n in os.listdir(output) if not n.startswith(PARTIAL)),
                         ["p%03d.jpg" % i for i in range(40)])
        self.assertEqual(sources(album), before)

    def test_two_runs_at_once_in_one_folder(self):
        album = self.box.path("album")
        first = self.start_album_run(count=24, size="600x600")
        second = self.start_album_run()
        before = sources(album)
        for run in (first, second):
            out, err = run.communicate(timeout=300)
            self.assertEqual(run.returncode, 0, err)
            self.assertIn(b"24 copies in album/resized; 0 files got none.", sizes_left_out(out))
        self.assertEqual(leftovers(self.box.work), [])
        for name in os.listdir(os.path.join(album, "resized")):
            self.assertEqual(dimensions(os.path.join(album, "resized", name)), "JPEG 100x100")
        self.assertEqual(sources(album), before)

    def test_the_adapter_and_imagemagick_end_with_pixshrink(self):
        run = self.start_album_run()
        self.wait_for_partial_files(run)
        adapter = children(run.pid)
        self.assertEqual(len(adapter), 1, "Pixshrink runs the adapter")
        # Its partial files come just before it starts ImageMagick.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not children(adapter[0]):
            time.sleep(0.02)
        tools = children(adapter[0])
        self.assertTrue(tools, "the adapter runs ImageMagick")

        os.kill(run.pid, signal.SIGKILL)  # Pixshrink alone, as a closed window would
        run.communicate(timeout=60)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not all(map(process_gone, adapter + tools)):
            time.sleep(0.05)
        self.assertTrue(all(map(process_gone, adapter + tools)), "the adapter and ImageMagick ended")
        while time.monotonic() < deadline and leftovers(self.box.work):
            time.sleep(0.05)
        self.assertEqual(leftovers(self.box.work), [], "the adapter cleaned up as it ended")


if __name__ == "__main__":
    unittest.main()
