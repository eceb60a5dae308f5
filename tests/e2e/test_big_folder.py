"""A folder of 10,000 small images, resized in one run with the real ImageMagick."""
import os
import shutil
import subprocess
import unittest

from harness import E2ETestCase, sizes_left_out

COUNT = 10000


class BigFolder(E2ETestCase):
    def test_ten_thousand_images_in_one_run(self):
        self.box.install_adapter()
        folder = self.box.path("many")
        os.makedirs(folder)
        first = os.path.join(folder, "image-00000.gif")
        subprocess.run(["convert", "-size", "16x8", "xc:navy", first], check=True)
        for i in range(1, COUNT):
            shutil.copyfile(first, os.path.join(folder, "image-%05d.gif" % i))

        result = self.box.pixshrink("many", timeout=1800)

        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertEqual(sizes_left_out(result.stdout),
                         b"converting: many\n%d copies in many/resized; 0 files got none.\n" % COUNT)
        self.assertEqual(result.stderr, b"")
        outputs = os.listdir(os.path.join(folder, "resized"))
        self.assertEqual(sorted(outputs), ["image-%05d.jpg" % i for i in range(COUNT)])


if __name__ == "__main__":
    unittest.main()
