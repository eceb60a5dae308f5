"""The real ImageMagick from Debian's packages, through the shipped adapter."""
import hashlib
import os
import unittest

from harness import E2ETestCase, dimensions, make_image


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class RealImageMagick(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()

    def test_dropped_file_gets_a_jpeg_copy_that_fits_the_box(self):
        source = self.box.path("holiday photo.v2.png")
        make_image(source, "1600x1200", "plasma:fractal")
        before = digest(source)
        result = self.box.pixshrink(source)

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(dimensions(self.box.path("holiday photo.v2_800.jpg")), "JPEG 800x600")
        self.assertEqual(digest(source), before)

    def test_dropped_folder_gets_a_subfolder_of_resized_jpegs(self):
        os.makedirs(self.box.path("album"))
        make_image(self.box.path("album", "wide.png"), "1600x1200", "plasma:fractal")
        make_image(self.box.path("album", "tall.gif"), "600x1500", "gradient:red-blue")
        before = {n: digest(self.box.path("album", n)) for n in ("wide.png", "tall.gif")}
        self.box.write_preferences(b"800\nsmall\n")
        result = self.box.pixshrink("album")

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.box.path("album", "small"))),
                         ["tall.jpg", "wide.jpg"])
        self.assertEqual(dimensions(self.box.path("album", "small", "wide.jpg")), "JPEG 800x600")
        self.assertEqual(dimensions(self.box.path("album", "small", "tall.jpg")), "JPEG 320x800")
        self.assertEqual({n: digest(self.box.path("album", n)) for n in before}, before)

    def test_a_file_that_is_no_image_gets_a_line_saying_so(self):
        self.box.make_file("notes.txt", data=b"just text\n")
        result = self.box.pixshrink("notes.txt", "nothing.png")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"converting: notes.txt\nconverting: nothing.png\n")
        self.assertEqual(result.stderr, b"notes.txt: no copy (not an image)\n"
                                        b"nothing.png: no copy (no such file)\n")
        self.assertFalse(os.path.exists(self.box.path("nothing_800.jpg")))


if __name__ == "__main__":
    unittest.main()
