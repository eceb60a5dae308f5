"""Folders as cameras, phones and memory cards hold them, dropped on Pixshrink
with the adapter over the real ImageMagick: each fixture is a way files were
destroyed, photos lost their copy, or counts and reasons were untrue. After
every run each file that was there before is byte for byte as it was."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from harness import (PIXSHRINK, E2ETestCase, dimensions, make_image, run_on_terminal,
                     sizes_left_out, snapshot, unchanged, write_png)

# A phone's edit sidecar (an XML property list) and a camera's XMP sidecar.
AAE = (b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST '
       b'1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">'
       b"<dict><key>adjustmentFormatIdentifier</key><string>com.apple.photo</string></dict>"
       b"</plist>\n")
XMP = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/'
       b'22-rdf-syntax-ns#"><rdf:Description xmp:Rating="3"/></rdf:RDF></x:xmpmeta>\n')


def mov():
    """The start of a QuickTime movie: its ftyp box, then a movie box."""
    ftyp = b"ftypqt  \x00\x00\x02\x00qt  "
    return struct.pack(">I", len(ftyp) + 4) + ftyp + struct.pack(">I", 16) + b"moov" + bytes(8)


def fake_cr2():
    """A Canon raw file as far as its header goes."""
    return b"II*\x00\x10\x00\x00\x00CR\x02\x00" + bytes(4000)


def grey_png(path, width, height):
    """A valid greyscale PNG (a scanned page), compressed row by row."""
    compressor = zlib.compressobj(1)
    row = b"\0" + b"\x80" * width
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    write_png(path, width, height, data, colour_type=0)


class RealFolders(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")

    def drop(self, *items, cwd=None):
        """Runs Pixshrink on `items`; checks that no file there before changed."""
        before = snapshot(self.box.work)
        result = self.box.pixshrink(*items, cwd=cwd, timeout=300)
        after = snapshot(self.box.work)
        self.assertEqual(unchanged(before, after), before, "files there before unchanged")
        return result

    def test_folders_as_cameras_and_phones_hold_them(self):
        # An A4 page scanned at 800 dpi: Debian 12's ImageMagick refuses it
        # within its policy's limits, Debian 13's reads it. The copy follows
        # what this system's own convert does with it.
        scan = self.box.path("scan.png")
        grey_png(scan, 6614, 9354)
        scan_read = subprocess.run(["convert", scan, "-resize", "100x100", "jpg:-"],
                                   capture_output=True).returncode == 0
        scan_copy = {"scan.jpg": "JPEG 71x100"} if scan_read else {}
        scan_line = [] if scan_read else ["scan.png: no copy (too large for ImageMagick's limits here)"]

        def phone(album):
            self.box.make_file(album, "IMG_0001.AAE", data=AAE)
            make_image(os.path.join(self.box.path(album), "IMG_0001.HEIC"), "400x300")
            self.box.make_file(album, "IMG_0001.MOV", data=mov())
            make_image(os.path.join(self.box.path(album), "IMG_0002.JPG"), "300x400")
            self.box.make_file(album, "IMG_0002.xmp", data=XMP)

        def camera_card(album):
            os.makedirs(self.box.path(album, "100CANON"))
            make_image(self.box.path(album, "100CANON", "IMG_0001.JPG"), "300x200")

        def hidden_only(album):
            self.box.make_file(album, ".DS_Store", data=b"\0\0\0\1Bud1")
            self.box.make_file(album, "._IMG_0001.JPG", data=b"\0\5\26\7")

        def case_folded(album):
            os.makedirs(self.box.path(album))
            make_image(os.path.join(self.box.path(album), "Photo.JPG"), "400x200")
            make_image(os.path.join(self.box.path(album), "photo.png"), "200x400")
            make_image(os.path.join(self.box.path(album), "\u00c4pfel.png"), "400x100")
            make_image(os.path.join(self.box.path(album), "\u00e4pfel.gif"), "100x400")
            make_image(os.path.join(self.box.path(album), "\u03a9.png"), "400x300")
            make_image(os.path.join(self.box.path(album), "\u03c9.png"), "300x400")

        def not_images(album):
            self.box.make_file(album, "index.html", data=b"<!DOCTYPE html><html><body>hi</body></html>")
            self.box.make_file(album, "notes.txt", data=b"day one\n")
            self.box.make_file(album, "IMG_0003.CR2", data=fake_cr2())
            self.box.make_file(album, "clip.mp4", data=mov().replace(b"qt  ", b"isom"))
            shutil.copy(scan, self.box.path(album, "scan.png"))

        def odd_entries(album):
            os.makedirs(self.box.path(album))
            make_image(self.box.path(album, "a.png"), "200x200")
            os.symlink("gone.png", self.box.path(album, "dangling.png"))
            os.mkfifo(self.box.path(album, "pipe.png"))  # would block a reader

        cases = [  # fixture, copies made (name -> size), lines on the console, summary
            ("phone", phone, {"IMG_0001.jpg": "JPEG 100x75", "IMG_0002.jpg": "JPEG 75x100"},
             ["IMG_0001.AAE: no copy (not an image)",
              "IMG_0001.MOV: no copy (a video, not an image)",
              "IMG_0002.xmp: no copy (not an image)"],
             "2 copies in phone/resized; 3 files got none."),
            ("empty", lambda album: os.makedirs(self.box.path(album)), {}, [],
             "0 copies in empty/resized; 0 files got none."),
            ("DCIM", camera_card, {}, [], "0 copies in DCIM/resized; 0 files got none.\n"
             "DCIM holds no images; its folder 100CANON (1 image) was not entered: drop it "
             "instead."),
            ("hidden", hidden_only, {}, [], "0 copies in hidden/resized; 0 files got none."),
            ("case", case_folded,
             {"Photo.jpg": "JPEG 100x50", "photo (2).jpg": "JPEG 50x100",
              "\u00c4pfel.jpg": "JPEG 100x25", "\u00e4pfel (2).jpg": "JPEG 25x100",
              "\u03a9.jpg": "JPEG 100x75", "\u03c9 (2).jpg": "JPEG 75x100"},
             ["photo.png: copy named photo (2).jpg, since photo.jpg is the copy of Photo.JPG",
              "\u00e4pfel.gif: copy named \u00e4pfel (2).jpg, since \u00e4pfel.jpg is the copy "
              "of \u00c4pfel.png",
              "\u03c9.png: copy named \u03c9 (2).jpg, since \u03c9.jpg is the copy of \u03a9.png"],
             "6 copies in case/resized; 0 files got none."),
            ("reasons", not_images, scan_copy,
             ["IMG_0003.CR2: no copy (a camera raw file that the ImageMagick here cannot read)",
              "clip.mp4: no copy (a video, not an image)",
              "index.html: no copy (not an image)",
              "notes.txt: no copy (not an image)"] + scan_line,
             "%d %s in reasons/resized; %d files got none." % (
                 len(scan_copy), "copy" if scan_copy else "copies", 4 + len(scan_line))),
            ("odd", odd_entries, {"a.jpg": "JPEG 100x100"},
             ["dangling.png: no copy (a link to a file that does not exist)",
              "pipe.png: no copy (a pipe or device, not a file)"],
             "1 copy in odd/resized; 2 files got none."),
        ]
        for album, fixture, copies, lines, summary in cases:
            with self.subTest(album):
                fixture(album)
                result = self.drop(album)
                self.assertEqual(sorted(result.stderr.decode().splitlines()), sorted(lines))
                self.assertEqual(sizes_left_out(result.stdout.decode()),
                                 "converting: %s\n%s\n" % (album, summary))
                made = sorted(os.listdir(self.box.path(album, "resized")))
                self.assertEqual(made, sorted(copies))
                for name, size in copies.items():
                    self.assertEqual(dimensions(self.box.path(album, "resized", name)), size, name)

    def test_sidecars_and_videos_dropped_as_files_get_their_reason(self):
        self.box.make_file("IMG_0002.xmp", data=XMP)
        self.box.make_file("IMG_0001.AAE", data=AAE)
        self.box.make_file("IMG_0001.MOV", data=mov())
        result = self.drop("IMG_0002.xmp", "IMG_0001.AAE", "IMG_0001.MOV")
        self.assertEqual(result.stderr.decode(),
                         "IMG_0002.xmp: no copy (not an image)\n"
                         "IMG_0001.AAE: no copy (not an image)\n"
                         "IMG_0001.MOV: no copy (a video, not an image)\n")
        self.assertEqual(sorted(os.listdir(self.box.work)),
                         ["IMG_0001.AAE", "IMG_0001.MOV", "IMG_0002.xmp"])

    def test_a_phone_export_dropped_as_files_gives_the_photo_its_own_name(self):
        # As a file manager hands over a selection: in name order, sidecar first.
        self.box.make_file("IMG_0001.AAE", data=AAE)
        make_image(self.box.path("IMG_0001.HEIC"), "400x300")
        self.box.make_file("IMG_0001.MOV", data=mov())
        result = self.drop("IMG_0001.AAE", "IMG_0001.HEIC", "IMG_0001.MOV")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sizes_left_out(result.stdout.decode()), "converting: IMG_0001.AAE\n"
                         "converting: IMG_0001.HEIC\nconverting: IMG_0001.MOV\n")
        self.assertEqual(sorted(os.listdir(self.box.work)), [
            "IMG_0001.AAE", "IMG_0001.HEIC", "IMG_0001.MOV", "IMG_0001_100.jpg"])
        self.assertEqual(dimensions(self.box.path("IMG_0001_100.jpg")), "JPEG 100x75")

    def test_a_copy_never_replaces_a_dropped_file(self):
        # "here" links to the folder itself: the same file spelt another way.
        for order, folder in ((["beach.png", "beach_100.jpg"], ""),
                              (["beach_100.jpg", "beach.png"], ""),
                              (["here/beach.png", "beach_100.jpg"], "here/")):
            with self.subTest(order=order):
                os.symlink(".", self.box.path("here"))
                make_image(self.box.path("beach.png"), "300x200", "xc:red")
                make_image(self.box.path("beach_100.jpg"), "1200x1200", "plasma:fractal")
                result = self.drop(*order)
                self.assertIn(("copy named %sbeach_100 (2).jpg, since %sbeach_100.jpg is a dropped "
                               "file\n" % (folder, folder)).encode(), result.stdout)
                self.assertEqual(dimensions(self.box.path("beach_100.jpg")), "JPEG 1200x1200")
                self.assertEqual(dimensions(self.box.path("beach_100 (2).jpg")), "JPEG 100x67")
                self.assertEqual(dimensions(self.box.path("beach_100_100.jpg")), "JPEG 100x100")
                for name in os.listdir(self.box.work):
                    os.remove(self.box.path(name))

    def test_a_copy_replaces_only_an_older_copy(self):
        # The user's own photos under the copies' names stay; the copies take
        # the next free name, and the next run replaces those copies only.
        os.makedirs(self.box.path("album", "resized"))
        make_image(self.box.path("album", "resized", "photo.jpg"), "1600x1200", "plasma:fractal")
        make_image(self.box.path("a_100.jpg"), "1600x1200", "plasma:fractal")
        for run, size, copy in ((1, "400x200", "JPEG 100x50"), (2, "200x400", "JPEG 50x100")):
            with self.subTest(run=run):
                make_image(self.box.path("album", "photo.png"), size)
                make_image(self.box.path("album", "other.png"), size)
                make_image(self.box.path("a.png"), size)
                result = self.box.pixshrink("album", "a.png", timeout=300)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.decode(),
                                 "A subdirectory or file resized already exists.\n"
                                 "photo.png: copy named photo (2).jpg, "
                                 "since photo.jpg is not a copy of Pixshrink's\n")
                self.assertIn("a.png: copy named a_100 (2).jpg, since a_100.jpg is not a copy "
                              "of Pixshrink's\n", result.stdout.decode())
                self.assertIn("2 copies in album/resized", result.stdout.decode())
                self.assertEqual(sorted(os.listdir(self.box.path("album", "resized"))),
                                 ["other.jpg", "photo (2).jpg", "photo.jpg"])
                self.assertEqual(sorted(os.listdir(self.box.work)),
                                 ["a.png", "a_100 (2).jpg", "a_100.jpg", "album"])
                for path in (("album", "resized", "photo (2).jpg"),
                             ("album", "resized", "other.jpg"), ("a_100 (2).jpg",)):
                    self.assertEqual(dimensions(self.box.path(*path)), copy, path)
                for path in (("album", "resized", "photo.jpg"), ("a_100.jpg",)):
                    self.assertEqual(dimensions(self.box.path(*path)), "JPEG 1600x1200", path)

    def test_a_name_left_free_by_a_file_without_copy_goes_to_the_next(self):
        damaged = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(200)
        cases = [  # items, the copy made and its size, the console's lines
            (["album"], ("album", "resized", "a.jpg"), "1 copy in album/resized; 1 file got none."),
            (["a.jpg", "a.png"], ("a_100.jpg",), "converting: a.png"),
        ]
        for items, copy, line in cases:
            with self.subTest(items=items):
                where = "album" if items == ["album"] else ""
                self.box.make_file(where, "a.jpg", data=damaged)
                make_image(self.box.path(where, "a.png"), "400x200")
                result = self.drop(*items)
                shown = sizes_left_out(result.stdout.decode()) + result.stderr.decode()
                self.assertIn("a.jpg: no copy (", shown)
                self.assertIn(line, shown)
                self.assertNotIn("copy named", shown)
                self.assertEqual(dimensions(self.box.path(*copy)), "JPEG 100x50")
                self.assertFalse(os.path.exists(self.box.path(*copy[:-1], "a (2).jpg")))
                self.assertFalse(os.path.exists(self.box.path(*copy[:-1], "a_100 (2).jpg")))

    def test_an_output_folder_above_the_dropped_one_is_refused(self):
        for folder in (("P", "sub"), ("Q",)):
            os.makedirs(self.box.path(*folder))
        make_image(self.box.path("P", "photo.jpg"), "3000x2000", "plasma:fractal")
        make_image(self.box.path("P", "sub", "photo.png"), "400x400")
        os.symlink("..", self.box.path("P", "sub", "resized"))
        make_image(self.box.path("Q", "a.png"), "400x400")
        os.symlink("../..", self.box.path("Q", "resized"))

        for album in ("P/sub", "Q"):
            with self.subTest(album):
                result = self.drop(album)
                self.assertIn(b"No copies made in resized: it is a folder above this one",
                              result.stderr)
        self.assertEqual(sorted(os.listdir(self.box.path("P"))), ["photo.jpg", "sub"])
        self.assertEqual(dimensions(self.box.path("P", "photo.jpg")), "JPEG 3000x2000")

    def test_control_characters_in_names_reach_the_terminal_escaped(self):
        album = self.box.path("album")
        os.makedirs(album)
        for name in ("b\x1b]2;PWNED\x07.png", "\x1b[41mred.png", "plain.png"):
            make_image(os.path.join(album, name), "300x200")
        self.box.make_file("album", "\x1b[2Jnotes.txt", data=b"not an image\n")
        before = snapshot(self.box.work)

        shown = run_on_terminal(self.box.env(), self.box.work,
                                ["album", "\x1b[31mmissing.png"])

        after = snapshot(self.box.work)
        self.assertEqual(unchanged(before, after), before, "sources unchanged")
        self.assertNotIn(b"\x1b", shown)
        self.assertNotIn(b"\x07", shown)
        self.assertIn(b"\\x1b[2Jnotes.txt: no copy (not an image)", shown)
        self.assertIn(b"converting: \\x1b[31mmissing.png", shown)
        self.assertIn(b"3 copies in album/resized; 1 file got none.", sizes_left_out(shown))
        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["\x1b[41mred.jpg", "b\x1b]2;PWNED\x07.jpg", "plain.jpg"])

    def test_the_progress_line_fits_the_terminal(self):
        album = self.box.path("album")
        os.makedirs(album)
        make_image(os.path.join(album, "seed.png"), "64x48")
        for i in range(40):
            name = ("%02d-" % i) + ("\u65e5\u672c\u306e\u5199\u771f" * 6 if i % 2 else
                                    "a-long-name-from-a-camera-card-" * 3) + ".png"
            shutil.copy(os.path.join(album, "seed.png"), os.path.join(album, name))

        shown = run_on_terminal(self.box.env(), self.box.work, ["album"], columns=50)

        text = shown.decode()
        self.assertTrue(sizes_left_out(text).endswith(
            "\r41 copies in album/resized; 0 files got none.\r\n"), text)
        # Every drawing of the progress line; the summary is a line like any other.
        for segment in re.split(r"[\r\n]", text)[:-3]:
            width = sum(2 if "\u3000" <= c <= "\u9fff" else 1 for c in segment)
            self.assertLess(width, 50, segment)
        self.assertIn("\r41/41 ", text)


@unittest.skipUnless(os.geteuid() == 0 and os.path.exists("/dev/fuse") and
                     shutil.which("mkfs.exfat") and shutil.which("mount.exfat-fuse"),
                     "mounts an exFAT image through exfat-fuse: root, /dev/fuse and exfat-fuse")
class MemoryCard(E2ETestCase):
    """An exFAT memory card, as cameras and phones write them: names that
    differ in case only are one name there."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")
        image = os.path.join(self.box.root, "card.img")
        with open(image, "wb") as f:
            f.truncate(64 * 1024 * 1024)
        subprocess.run(["mkfs.exfat", image], check=True, capture_output=True)
        self.card = self.box.path("card")
        os.makedirs(self.card)
        # exfat-fuse run by root wants a block device: the image through a loop device.
        loop = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
        if loop.returncode != 0:
            self.skipTest("no loop device here: %s" % loop.stderr)
        self.addCleanup(subprocess.run, ["losetup", "-d", loop.stdout.strip()], check=False)
        mounted = subprocess.run(["mount.exfat-fuse", loop.stdout.strip(), self.card],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("exfat-fuse cannot mount here: %s" % mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", self.card], check=False)

    def test_names_that_differ_in_case_get_a_copy_each(self):
        folder = os.path.join(self.card, "DCIM")
        os.makedirs(folder)
        for name, size in (("Photo.JPG", "400x200"), ("photo.png", "200x400"),
                           ("\u00c4pfel.png", "400x100"), ("\u00e4pfel.gif", "100x400")):
            made = os.path.join(tempfile.mkdtemp(dir=self.box.root), name)
            make_image(made, size)
            shutil.copy(made, os.path.join(folder, name))
        before = snapshot(self.card)

        folder_run = self.box.pixshrink("DCIM", cwd=self.card, timeout=300)
        files_run = self.box.pixshrink("DCIM/Photo.JPG", "DCIM/photo.png", cwd=self.card,
                                       timeout=300)

        self.assertEqual(unchanged(before, snapshot(self.card)), before)
        self.assertIn(b"4 copies in DCIM/resized; 0 files got none.",
                      sizes_left_out(folder_run.stdout))
        copies = os.path.join(folder, "resized")
        self.assertEqual(dimensions(os.path.join(copies, "Photo.jpg")), "JPEG 100x50")
        self.assertEqual(dimensions(os.path.join(copies, "photo (2).jpg")), "JPEG 50x100")
        self.assertEqual(dimensions(os.path.join(copies, "\u00c4pfel.jpg")), "JPEG 100x25")
        self.assertEqual(dimensions(os.path.join(copies, "\u00e4pfel (2).jpg")), "JPEG 25x100")
        self.assertEqual(files_run.returncode, 0)
        self.assertEqual(dimensions(os.path.join(folder, "Photo_100.jpg")), "JPEG 100x50")
        self.assertEqual(dimensions(os.path.join(folder, "photo_100 (2).jpg")), "JPEG 50x100")


if __name__ == "__main__":
    unittest.main()
