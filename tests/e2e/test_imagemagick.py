"""The real ImageMagick from Debian's packages, through the shipped adapter."""
import os
import shutil
import unittest

from harness import E2ETestCase, digest, dimensions, file_call, make_image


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
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"converting: notes.txt\nconverting: nothing.png\n")
        self.assertEqual(result.stderr, b"notes.txt: no copy (not an image)\n"
                                        b"nothing.png: no copy (no such file)\n")
        self.assertFalse(os.path.exists(self.box.path("nothing_800.jpg")))


class WithoutAnInstall(E2ETestCase):
    """build/dist/Pixshrink.exe for a user who never ran the installer: what
    the user's install folder lacks comes from the program's own folder."""

    def setUp(self):
        super().setUp()
        shutil.rmtree(self.box.install_dir)

    def test_resizes_with_the_tools_beside_it_and_saves_settings_for_the_user(self):
        make_image(self.box.path("wide.png"), "1600x1200", "plasma:fractal")
        os.makedirs(self.box.path("album"))
        make_image(self.box.path("album", "tall.png"), "600x1500", "gradient:red-blue")
        result = self.box.pixshrink("wide.png", "album")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(dimensions(self.box.path("wide_800.jpg")), "JPEG 800x600")
        self.assertEqual(dimensions(self.box.path("album", "resized", "tall.jpg")), "JPEG 320x800")
        self.assertFalse(os.path.exists(self.box.install_dir), "reading made no folder")

        out = self.box.pixshrink(stdin=b"2\n400\ny\n4\n").stdout
        self.assertIn(b"Preferences updated.", out)
        self.assertEqual(self.box.read_preferences(), b"400\nresized\n")
        self.box.pixshrink("wide.png")
        self.assertEqual(dimensions(self.box.path("wide_400.jpg")), "JPEG 400x300")

    def test_the_users_own_tools_come_first(self):
        os.makedirs(self.box.install_dir)
        self.box.install_recorders()
        self.box.pixshrink("a.png")
        self.assertEqual(self.box.calls()[0]["args"], file_call("a.png", "a_800.jpg"))


if __name__ == "__main__":
    unittest.main()
