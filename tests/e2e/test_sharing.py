"""Copies for sharing, made by the shipped convert.exe and mogrify.exe over the
real ImageMagick with the command texts that Pixshrink composes: every copy
under the size limit (`-define jpeg:extent=N`), at the best quality that fits
and no smaller than it need be; without the source's metadata (`-strip`) but
with the copy's mark, upright and in sRGB; and the count of copies that show
where they were taken, told through Pixshrink's notes file."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import DIST, E2ETestCase, digest

ICC = "/usr/share/color/icc"
SRGB = os.path.join(ICC, "sRGB.icc")
ADOBE = os.path.join(ICC, "colord", "AdobeRGB1998.icc")
SWOP = os.path.join(ICC, "ghostscript", "default_cmyk.icc")
MARK = "Resized copy by Pixshrink"
CAMERA = ["-Make=TestCam", "-Model=T1", "-SerialNumber=4711", "-OwnerName=Ann",
          "-DateTimeOriginal=2024:05:06 07:08:09", "-GPSLatitude=48.85", "-GPSLatitudeRef=N",
          "-GPSLongitude=2.35", "-GPSLongitudeRef=E", "-XMP-dc:Creator=Ann",
          "-IPTC:By-line=Ann", "-Comment=taken at home"]
PHOTOS = ["beach.jpg", "dunes.jpg", "turned.jpg"]  # detailed, 12 MP
OTHERS = ["cmyk.jpg", "phone.heic"]
# exiftool's groups that hold what a stripped copy must not carry.
SOURCE_GROUPS = ("IFD0", "ExifIFD", "GPS", "IFD1", "XMP", "IPTC", "ICC", "Photoshop", "MakerNotes")


def run(*args, cwd=None):
    return subprocess.run(list(args), cwd=cwd, check=True, capture_output=True, text=True).stdout


def make_fixtures(folder):
    out = lambda name: os.path.join(folder, name)
    # Fine detail at the copy's scale, as a sharp photo has: its usual copy
    # is over 300 KB.
    run("convert", "-size", "1000x750", "-seed", "5", "plasma:fractal", "-attenuate", "1.5",
        "+noise", "Gaussian", out("detail.png"))
    run("convert", out("detail.png"), "-resize", "160x120", out("thumb.jpg"))
    for name, turn in zip(PHOTOS, ("-flop", "-flip", "-transpose")):
        size = "3000x4000!" if name == "turned.jpg" else "4000x3000!"
        run("convert", out("detail.png"), turn, "-resize", size, "-quality", "92", out(name))
    run("exiftool", "-q", "-overwrite_original", *CAMERA, "-ThumbnailImage<=" + out("thumb.jpg"),
        *[out(name) for name in PHOTOS])
    # Stored on its side, as cameras store it: upright it is 4000x3000.
    run("exiftool", "-q", "-overwrite_original", "-Orientation#=6", out("turned.jpg"))
    run("convert", "-size", "1500x1000", "-seed", "7", "plasma:fractal", "-blur", "0x1",
        out("base.png"))
    run("convert", out("base.png"), "-profile", SRGB, "-profile", SWOP, "+profile", "icc",
        "-quality", "95", out("cmyk.jpg"))
    run("convert", out("base.png"), "-profile", SRGB, "-profile", ADOBE, "-quality", "95",
        out("adobe.jpg"))
    run("exiftool", "-q", "-overwrite_original", *CAMERA, out("adobe.jpg"))
    run("heif-enc", "-q", "90", out("adobe.jpg"), "-o", out("phone.heic"))


def mean_colour(path):
    """The mean of each channel, 0-1, as a colour-managed viewer shows it."""
    return [float(v) for v in run("convert", path, "-profile", SRGB, "-format",
                                  "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:").split()]


def metadata(path):
    """exiftool's tags by group:name."""
    return json.loads(run("exiftool", "-j", "-G1", "-a", path))[0]


def stem(name):
    return os.path.splitext(name)[0]


class Sharing(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.mkdtemp(prefix="pixshrink-sharing-")
        cls.addClassCleanup(shutil.rmtree, cls.fixtures, True)
        make_fixtures(cls.fixtures)

    def setUp(self):
        super().setUp()
        self.card = self.box.path("card")
        os.makedirs(self.card)
        for name in PHOTOS + OTHERS:
            shutil.copy(os.path.join(self.fixtures, name), self.card)
        self.notes = None

    def env(self):
        env = self.box.env()
        if self.notes is not None:
            env["PIXSHRINK_NOTES"] = self.notes
        return env

    def mogrify(self, *sharing):
        """The folder command; the copies' folder."""
        result = subprocess.run([os.path.join(DIST, "mogrify.exe"), "-format", "jpg", "-resize",
                                 "800x800", *sharing, "-path", "resized", "*.*"],
                                cwd=self.card, env=self.env(), capture_output=True, text=True,
                                timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        return os.path.join(self.card, "resized"), result.stdout

    def convert(self, name, *sharing):
        """The file command for `name` in the card: the run and its copy."""
        copy = stem(name) + "_800.jpg"
        result = subprocess.run([os.path.join(DIST, "convert.exe"), name, "-filter", "catrom",
                                 "-resize", "800x800", *sharing, copy], cwd=self.card,
                                env=self.env(), capture_output=True, text=True, timeout=300)
        return result, os.path.join(self.card, copy)

    def usual_copies(self):
        folder, _ = self.mogrify()
        usual = os.path.join(self.box.root, "usual")
        os.rename(folder, usual)
        return usual

    def assertSameColours(self, copy, reference):
        for got, want in zip(mean_colour(copy), mean_colour(reference)):
            self.assertAlmostEqual(got, want, delta=0.015, msg=copy)

    def test_every_copy_fits_each_limit_and_is_no_smaller_than_it_need_be(self):
        usual = self.usual_copies()
        for limit, text in ((300000, "300 KB"), (100000, "100 KB"), (30000, "30 KB")):
            with self.subTest(limit=limit):
                folder, said = self.mogrify("-define", "jpeg:extent=%d" % limit)
                self.assertIn("5 copies in card/resized, each under %s (" % text, said)
                photo_bytes = []
                for name in PHOTOS + OTHERS:
                    copy = os.path.join(folder, stem(name) + ".jpg")
                    before = os.path.join(usual, stem(name) + ".jpg")
                    size = os.path.getsize(copy)
                    self.assertLessEqual(size, limit, name)
                    if os.path.getsize(before) <= limit:
                        self.assertEqual(digest(copy), digest(before), "fits as made: " + name)
                    else:
                        self.assertGreaterEqual(size, 0.7 * limit, name)
                    if name in PHOTOS:
                        photo_bytes.append(size)
                    self.assertSameColours(copy, before)
                if limit == 300000:
                    self.assertGreaterEqual(sum(photo_bytes) / len(photo_bytes), 0.85 * limit)
                shutil.rmtree(folder)

    def test_a_file_items_line_says_what_its_copy_took(self):
        cases = ((300000, r"800x600, \d+ KB \(quality (\d+), to stay under 300 KB\)"),
                 (30000, r"(\d+)x(\d+), \d+ KB \(fewer pixels, to stay under 30 KB\)"))
        for limit, line in cases:
            with self.subTest(limit=limit):
                result, copy = self.convert("beach.jpg", "-define", "jpeg:extent=%d" % limit)
                self.assertEqual(result.returncode, 0, result.stderr)
                said = re.fullmatch(r"beach_800\.jpg: " + line + "\n", result.stdout)
                self.assertTrue(said, result.stdout)
                self.assertLessEqual(os.path.getsize(copy), limit)
                quality, size = run("identify", "-format", "%Q %wx%h", copy).split()
                if limit == 300000:
                    self.assertEqual(said.group(1), quality)
                    self.assertGreaterEqual(int(quality), 60)
                else:
                    self.assertEqual("%sx%s" % said.groups(), size)
                    self.assertGreaterEqual(int(quality), 60)
                    self.assertLess(int(said.group(1)), 800)
        # A copy that fits as made: today's line, the same bytes.
        plain, copy = self.convert("cmyk.jpg")
        made_as_usual = digest(copy)
        result, copy = self.convert("cmyk.jpg", "-define", "jpeg:extent=1000000")
        self.assertEqual(result.stdout, plain.stdout)
        self.assertEqual(digest(copy), made_as_usual)

    def test_a_copy_that_cannot_fit_gets_none_and_says_why(self):
        noise = os.path.join(self.card, "noise.png")
        run("convert", "-size", "800x600", "xc:gray", "-seed", "3", "+noise", "Random", noise)
        # Less than a JPEG's own tables take.
        reason = "noise.png: no copy (it does not fit under 250 bytes, even at 64 pixels)\n"
        result, copy = self.convert("noise.png", "-define", "jpeg:extent=250")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, reason)
        self.assertFalse(os.path.exists(copy))
        for name in PHOTOS + OTHERS:
            os.remove(os.path.join(self.card, name))
        result = subprocess.run([os.path.join(DIST, "mogrify.exe"), "-format", "jpg", "-resize",
                                 "800x800", "-define", "jpeg:extent=250", "-path", "resized",
                                 "*.*"], cwd=self.card, env=self.env(), capture_output=True,
                                text=True, timeout=300)
        self.assertEqual(result.returncode, 1)
        self.assertIn(reason, result.stderr)
        self.assertEqual(os.listdir(os.path.join(self.card, "resized")), [])
        self.assertEqual([n for n in os.listdir(self.card) if n.startswith(".pixshrink")], [])

    def assertStripped(self, copy, reference):
        tags = metadata(copy)
        kept = sorted(k for k in tags if k.split(":")[0].startswith(SOURCE_GROUPS))
        self.assertEqual(kept, [], copy)
        self.assertEqual(tags.get("File:Comment"), MARK, copy)
        self.assertEqual(tags.get("File:ColorComponents"), 3, copy)
        self.assertSameColours(copy, reference)

    def test_stripped_copies_keep_only_what_a_viewer_needs_and_the_mark(self):
        usual = self.usual_copies()
        for sharing in (["-strip"], ["-define", "jpeg:extent=100000", "-strip"]):
            with self.subTest(sharing=sharing):
                folder, _ = self.mogrify(*sharing)
                for name in PHOTOS + OTHERS:
                    copy = os.path.join(folder, stem(name) + ".jpg")
                    self.assertStripped(copy, os.path.join(usual, stem(name) + ".jpg"))
                # Upright in its pixels, with nothing left to turn it again.
                width, height = run("identify", "-format", "%w %h",
                                    os.path.join(folder, "turned.jpg")).split()
                self.assertGreater(int(width), int(height))
                shutil.rmtree(folder)
        for name in ("turned.jpg", "phone.heic"):
            result, copy = self.convert(name, "-strip")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertStripped(copy, os.path.join(usual, stem(name) + ".jpg"))
        # Without the option, copies keep what their source carries.
        tags = metadata(os.path.join(usual, "beach.jpg"))
        self.assertEqual(tags.get("IFD0:Make"), "TestCam")
        self.assertIn("GPS:GPSLatitude", tags)

    def test_copies_that_show_where_they_were_taken_are_counted_in_the_notes(self):
        self.notes = os.path.join(self.box.root, "notes")
        os.close(os.open(self.notes, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o600))
        for name in ("beach.jpg", "cmyk.jpg"):
            self.assertEqual(self.convert(name)[0].returncode, 0)
        self.mogrify("-define", "jpeg:extent=300000")
        # Stripped copies tell nothing, and add nothing.
        self.convert("dunes.jpg", "-strip")
        shutil.rmtree(os.path.join(self.card, "resized"))
        self.mogrify("-strip")
        with open(self.notes) as f:
            self.assertEqual(f.read(), "gps-copies 1\ngps-copies 4\n")
        # Only a file of Pixshrink's: never made, never reached through a link.
        elsewhere = os.path.join(self.box.root, "elsewhere")
        with open(elsewhere, "w") as f:
            f.write("mine\n")
        os.symlink(elsewhere, os.path.join(self.box.root, "link"))
        for notes in ("link", "missing", "card/relative"):
            self.notes = os.path.join(self.box.root, notes) if notes != "card/relative" else "notes"
            self.assertEqual(self.convert("beach.jpg")[0].returncode, 0)
        with open(elsewhere) as f:
            self.assertEqual(f.read(), "mine\n")
        self.assertFalse(os.path.exists(os.path.join(self.box.root, "missing")))
        self.assertFalse(os.path.exists(os.path.join(self.card, "notes")))


if __name__ == "__main__":
    unittest.main()
