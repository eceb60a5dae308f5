"""Copies that look right on every screen, made by the real ImageMagick through
the shipped adapter: CMYK and YCCK through their profile to sRGB, orientation
applied to the pixels, the colour profile and EXIF of HEIC and AVIF kept, the
largest picture of an icon or a TIFF. Each fixture is checked as a file item
and in a folder, against a colour-managed rendering of its source."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import DIST, E2ETestCase

ICC = "/usr/share/color/icc"
SRGB = os.path.join(ICC, "sRGB.icc")
ADOBE = os.path.join(ICC, "colord", "AdobeRGB1998.icc")
SWOP = os.path.join(ICC, "ghostscript", "default_cmyk.icc")  # the profile assumed for bare CMYK
OTHER_CMYK = os.path.join(ICC, "ghostscript", "ps_cmyk.icc")  # a CMYK profile of the file's own
EXIF = ["-DateTimeOriginal=2024:05:06 07:08:09", "-Make=TestCam", "-Model=T1",
        "-GPSLatitude=48.5", "-GPSLatitudeRef=N"]


def run(*args, cwd=None):
    return subprocess.run(list(args), cwd=cwd, check=True, capture_output=True, text=True).stdout


def identify(path, what):
    return run("identify", "-format", what, path)


def exif(path, *tags):
    """exiftool's values, by tag name; a tag it cannot read is missing."""
    out = run("exiftool", "-s", "-s", "-n", *["-" + t for t in tags], path)
    return dict(line.split(": ", 1) for line in out.splitlines())


def psnr(reference, copy):
    """Both as sRGB pixels at the copy's size; the reference colour-managed."""
    folder = tempfile.mkdtemp(prefix="pixshrink-psnr-")
    try:
        size = identify(copy, "%wx%h")
        ref, got = os.path.join(folder, "ref.ppm"), os.path.join(folder, "got.ppm")
        run("convert", reference, "-resize", size + "!", ref)
        run("convert", copy, "-profile", SRGB, got)
        return harness.psnr(ref, got)
    finally:
        shutil.rmtree(folder)


# name -> (copy's size, EXIF checked, reference: the file and the steps that
# render it as a colour-managed viewer shows it, upright)
FIXTURES = {
    "cmyk.jpg": ("800x533", False, ("cmyk.jpg", ["-profile", SWOP, "-profile", SRGB])),
    "cmyk-profiled.jpg": ("800x533", False, ("cmyk-profiled.jpg", ["-profile", SRGB])),
    "ycck.jpg": ("800x533", False, ("ycck.jpg", ["-profile", SWOP, "-profile", SRGB])),
    "cmyk-psd.psd": ("800x533", False, ("cmyk-psd.psd[0]", ["-profile", SRGB])),
    "adobe.jpg": ("800x533", True, ("adobe.jpg", ["-profile", SRGB])),
    "adobe-heic.heic": ("800x533", True, ("adobe.jpg", ["-profile", SRGB])),
    "adobe-avif.avif": ("800x533", True, ("adobe.jpg", ["-profile", SRGB])),
    "turned-right.jpg": ("533x800", True, ("base.png", ["-rotate", "90"])),
    "turned-left.jpg": ("533x800", True, ("base.png", ["-rotate", "90"])),
    "right-top.tif": ("533x800", False, ("base.png", ["-rotate", "90"])),
    "turned-right-png.png": ("533x800", False, ("base.png", ["-rotate", "90"])),
    "turned-left-webp.webp": ("533x800", False, ("base.png", ["-rotate", "90"])),
    "icon.ico": ("800x800", False, ("icon-256.png", [])),
}


def make_fixtures(folder):
    """Made with ImageMagick, exiftool and libheif's encoder from one photo-like picture."""
    base = os.path.join(folder, "base.png")
    run("convert", "-size", "1500x1000", "-seed", "7", "plasma:fractal", "-blur", "0x1", base)
    out = lambda name: os.path.join(folder, name)
    to_cmyk = ["-profile", SRGB, "-profile", SWOP]
    run("convert", base, *to_cmyk, "+profile", "icc", "-quality", "95", out("cmyk.jpg"))
    run("convert", base, "-profile", SRGB, "-profile", OTHER_CMYK, "-quality", "95",
        out("cmyk-profiled.jpg"))
    # libjpeg's Adobe transform 2: YCCK.
    run("convert", base, *to_cmyk, "+profile", "icc", "-define", "jpeg:colorspace=5",
        "-quality", "95", out("ycck.jpg"))
    run("convert", base, "-profile", SRGB, "-profile", OTHER_CMYK, "-depth", "8", out("cmyk-psd.psd"))
    run("convert", base, "-profile", SRGB, "-profile", ADOBE, "-quality", "95", out("adobe.jpg"))
    run("exiftool", "-q", "-overwrite_original", *EXIF, out("adobe.jpg"))
    run("heif-enc", "-q", "95", out("adobe.jpg"), "-o", out("adobe-heic.heic"))
    run("heif-enc", "-A", "-q", "95", out("adobe.jpg"), "-o", out("adobe-avif.avif"))
    # A portrait picture (the base turned right) stored on its side, as
    # cameras store it, with the tag that turns it upright.
    for name, stored, tag in (("turned-right.jpg", "0", "6"), ("turned-left.jpg", "180", "8")):
        run("convert", base, "-rotate", stored, "-quality", "95", out(name))
        run("exiftool", "-q", "-overwrite_original", "-Orientation#=" + tag, *EXIF, out(name))
    run("convert", base, "-orient", "RightTop", out("right-top.tif"))
    for name, stored, tag in (("turned-right-png.png", "0", "6"),
                              ("turned-left-webp.webp", "180", "8")):
        run("convert", base, "-rotate", stored, "-quality", "95", out(name))
        run("exiftool", "-q", "-overwrite_original", "-Orientation#=" + tag, out(name))
    # 16, 32 and 48 pixels in red; the 256-pixel picture is the base.
    pictures = []
    for size in (16, 32, 48):
        pictures.append(out("icon-%d.png" % size))
        run("convert", "-size", "%dx%d" % (size, size), "xc:red", pictures[-1])
    run("convert", base, "-resize", "256x256!", out("icon-256.png"))
    run("convert", *pictures, out("icon-256.png"), out("icon.ico"))
    return base


class ColourAndOrientation(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.mkdtemp(prefix="pixshrink-colour-")
        # Registered at once: a fixture that fails to build still leaves nothing.
        cls.addClassCleanup(shutil.rmtree, cls.fixtures, True)
        cls.base = make_fixtures(cls.fixtures)
        # The references, as sRGB pictures upright.
        cls.references = {}
        for name, (_, _, (source, steps)) in FIXTURES.items():
            reference = os.path.join(cls.fixtures, "reference-" + name + ".png")
            run("convert", os.path.join(cls.fixtures, source), *steps, reference)
            cls.references[name] = reference

    def copy_fixtures(self, folder):
        os.makedirs(folder, exist_ok=True)
        for name in FIXTURES:
            shutil.copy(os.path.join(self.fixtures, name), folder)

    def check_copy(self, name, copy):
        size, with_exif, _ = FIXTURES[name]
        self.assertEqual(identify(copy, "%m %wx%h %[colorspace]"), "JPEG %s sRGB" % size, name)
        tags = exif(copy, "Orientation", "DateTimeOriginal", "Make", "GPSLatitude",
                    "ProfileDescription", "ColorComponents")
        self.assertEqual(tags.get("ColorComponents"), "3", name)
        self.assertEqual(tags.get("Orientation", "1"), "1", name)
        if with_exif:
            self.assertEqual(tags.get("DateTimeOriginal"), "2024:05:06 07:08:09", name)
            self.assertEqual(tags.get("Make"), "TestCam", name)
            self.assertAlmostEqual(float(tags.get("GPSLatitude", "0")), 48.5, 3, name)
        if name.startswith("adobe"):
            self.assertIn("Adobe RGB", tags.get("ProfileDescription", ""), name)
        self.assertGreaterEqual(psnr(self.references[name], copy), 38.0, name)

    def test_file_items(self):
        # Every fixture has a name stem of its own: a copy tells its source.
        self.assertEqual(len({n.rsplit(".", 1)[0] for n in FIXTURES}), len(FIXTURES))
        self.box.install_adapter()
        self.copy_fixtures(self.box.work)
        result = self.box.pixshrink(*FIXTURES)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in FIXTURES:
            with self.subTest(name):
                self.check_copy(name, self.box.path(name.rsplit(".", 1)[0] + "_800.jpg"))
        self.assertEqual([n for n in os.listdir(self.box.temporary) if n.startswith("pixshrink-")
                          and n.endswith((".icc", ".exif"))], [])

    def test_a_folder_with_the_shipped_profiles(self):
        """No install: the adapter of the shipped folder, its profiles beside it."""
        self.assertTrue(os.path.isfile(os.path.join(DIST, "cmyk.icc")))
        self.copy_fixtures(self.box.path("card"))
        result = self.box.pixshrink("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in FIXTURES:
            with self.subTest(name):
                self.check_copy(name, self.box.path("card", "resized", name.rsplit(".", 1)[0] + ".jpg"))

    def test_plain_jpegs_and_pngs_are_copied_as_before(self):
        """The same pixels as the adapter's plain steps give (its read on white)."""
        self.box.install_adapter()
        source = self.box.path("plain.jpg")
        run("convert", self.base, "-quality", "90", source)
        png = self.box.path("drawing.png")
        shutil.copy(self.base, png)
        result = self.box.pixshrink(source, png)
        self.assertEqual(result.returncode, 0, result.stderr)
        for item in (source, png):
            expected = item + "-expected.jpg"
            with open(expected, "wb") as f:
                subprocess.run(["convert", "-limit", "thread", "1", item + "[0]", "-background",
                                "#FFFFFF", "-alpha", "remove", "-filter", "catrom", "-resize",
                                "800x800", "jpg:-"], stdout=f, check=True)
            copy = item.rsplit(".", 1)[0] + "_800.jpg"
            self.assertEqual(identify(copy, "%wx%h"), "800x533")
            self.assertGreater(psnr(expected, copy), 45.0, item)


if __name__ == "__main__":
    unittest.main()
