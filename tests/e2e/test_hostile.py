"""What users really drop, end to end with the real ImageMagick: odd names,
things that are no image, places that cannot be read or written, and broken
settings files. Each gets a message or the defaults, never a changed source."""
import os
import shutil
import subprocess
import unittest

from harness import (PIXSHRINK, E2ETestCase, dimensions, make_image, sizes_left_out, snapshot,
                     unchanged)

NOBODY = 65534


class HostileInput(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        shutil.copy2(PIXSHRINK, self.box.install_dir)
        self.box.write_preferences(b"100\nresized\n")  # small boxes keep the tests quick

    def run_pixshrink(self, *items, restricted=False):
        """Runs the installed Pixshrink; `restricted` drops root's rights, so
        that unreadable and read-only places are what they are for a user."""
        program = os.path.join(self.box.install_dir, "Pixshrink.exe")
        preexec = None
        if restricted and os.geteuid() == 0:
            subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), self.box.root], check=True)
            os.chmod(self.box.root, 0o755)

            def preexec():
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        result = subprocess.run([program] + list(items), cwd=self.box.work, env=self.box.env(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                                preexec_fn=preexec)
        self.assertStatusTellsWhetherEveryCopyWasMade(result)
        return result

    def test_odd_names_get_their_copy_beside_them(self):
        names = [
            b"sp ace.png", b'quo"te.png', b"$(touch pwned).png", b"`touch pwned`.png",
            b"semi;touch pwned.png", b"amp&b.png", b"pi|pe.png", b"new\nline.png",
            b"\xff\xfe latin.png", b"-resize.png", b"@list.png", b"jpg:photo.png",
            b"pic[1].png", b"a%d.png", b"star*.png", b"~tilde.png", b"100%.png",
        ]
        for name in names:
            make_image(os.path.join(os.fsencode(self.box.work), name))
        long_folder = os.fsencode(self.box.work)
        while len(long_folder) < 3990 - 200:
            long_folder = os.path.join(long_folder, b"d" * 200)
        os.makedirs(long_folder)
        long_item = os.path.join(long_folder, b"x" * (3995 - len(long_folder)) + b".png")
        self.assertEqual(len(long_item), 4000)
        make_image(long_item)
        # ImageMagick reads * ? [ in a path outside the current folder as a pattern.
        os.makedirs(self.box.path("sub"))
        elsewhere = [os.fsencode(self.box.path("sub", n)) for n in ("photo [1].png", "a*?.png")]
        for path in elsewhere:
            make_image(path)
        before = snapshot(self.box.work)

        items = names + [long_item] + elsewhere
        result = self.run_pixshrink(*items)

        self.assertEqual(result.stderr, b"")
        # Names reach the console as text: control characters and bytes that
        # are not UTF-8 are shown escaped.
        shown = [n.replace(b"\n", b"\\x0a").replace(b"\xff\xfe", b"\\xff\\xfe") for n in items]
        self.assertEqual(sizes_left_out(result.stdout),
                         b"".join(b"converting: " + n + b"\n" for n in shown))
        for name in items:
            output = name[:name.rfind(b".")] + b"_100.jpg"
            path = os.path.join(os.fsencode(self.box.work), output)
            self.assertEqual(dimensions(path), "JPEG 100x50", name)
        self.assertFalse(os.path.exists(self.box.path("pwned")))
        after = snapshot(self.box.work)
        self.assertEqual(unchanged(before, after), before, "sources unchanged")

    def test_things_that_are_no_image_get_one_line_each(self):
        self.box.make_file("notes.txt", data=b"plain text, no image\n")
        self.box.make_file("empty.png", data=b"")
        self.box.make_file("garbage.jpg", data=b"\xff\xd8" + os.urandom(5000))
        reasons = [  # item, what the console says of it
            ("missing.png", "no such file"),
            ("notes.txt", "not an image"),
            ("empty.png", "empty file"),
            ("garbage.jpg", "damaged or unreadable image"),
            ("no/such/folder", "no such file"),
        ]
        items = [item for item, _ in reasons]
        before = snapshot(self.box.work)
        result = self.run_pixshrink(*items)
        self.assertEqual(result.stdout, "".join("converting: %s\n" % i for i in items).encode())
        self.assertEqual(result.stderr.decode(),
                         "".join("%s: no copy (%s)\n" % reason for reason in reasons))
        self.assertEqual(sorted(os.listdir(self.box.work)), ["empty.png", "garbage.jpg", "notes.txt"])
        after = snapshot(self.box.work)
        self.assertEqual(unchanged(before, after), before, "sources unchanged")

    def test_folder_with_images_and_other_files(self):
        album = self.box.path("album")
        os.makedirs(os.path.join(album, "sub.d"))
        make_image(os.path.join(album, "a.png"), "400x100")
        make_image(os.path.join(album, "-b.gif"), "100x400")
        make_image(os.path.join(album, "jpg:c.png"))
        make_image(os.path.join(album, "c.jpg"))
        self.box.make_file("album", "readme.txt", data=b"not an image\n")
        self.box.make_file("album", "noext", data=b"no extension\n")
        before = snapshot(album)

        result = self.run_pixshrink("album")

        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["-b.jpg", "a.jpg", "c.jpg", "jpg:c.jpg"])
        self.assertEqual(dimensions(os.path.join(album, "resized", "a.jpg")), "JPEG 100x25")
        self.assertEqual(dimensions(os.path.join(album, "resized", "-b.jpg")), "JPEG 25x100")
        self.assertIn(b"noext: no copy (not an image)\n", result.stderr)
        self.assertIn(b"readme.txt: no copy (not an image)\n", result.stderr)
        self.assertIn(b"4 copies in album/resized; 2 files got none.\n",
                      sizes_left_out(result.stdout))
        after = snapshot(album)
        self.assertEqual(unchanged(before, after), before, "sources unchanged")

    def test_places_that_cannot_be_read_or_written(self):
        make_image(self.box.path("secret.png"))
        os.chmod(self.box.path("secret.png"), 0)
        os.makedirs(self.box.path("locked"))
        make_image(self.box.path("locked", "a.png"))
        os.chmod(self.box.path("locked"), 0)
        os.makedirs(self.box.path("readonly"))
        make_image(self.box.path("readonly", "a.png"))
        os.chmod(self.box.path("readonly"), 0o555)
        self.addCleanup(os.chmod, self.box.path("locked"), 0o755)
        self.addCleanup(os.chmod, self.box.path("readonly"), 0o755)

        result = self.run_pixshrink("secret.png", "locked", "readonly", "readonly/a.png",
                                    restricted=True)

        self.assertEqual(result.stdout, b"converting: secret.png\nconverting: locked\n"
                                        b"converting: readonly\nconverting: readonly/a.png\n")
        errors = result.stderr.decode(errors="replace")
        self.assertIn("secret.png", errors)
        self.assertIn("secret.png: no copy (cannot be read here)", errors)
        self.assertIn("locked: no copy (a folder that cannot be opened)", errors)  # tried as a file
        self.assertIn("Access is denied.", errors)  # mkdir resized in the read-only folder
        # The folder's line tells the same reason, not that the folder is missing.
        self.assertIn("No copies made in resized: the folder could not be made here "
                      "(Permission denied).\n", errors)
        self.assertNotIn("no such folder", errors)
        self.assertEqual(os.listdir(self.box.path("readonly")), ["a.png"])
        self.assertFalse(os.path.exists(self.box.path("secret_100.jpg")))

    def test_copies_go_only_into_the_dropped_folder(self):
        # The user's photos in ~/Pictures, which a folder from a stranger links to.
        pictures = os.path.join(self.box.home, "Pictures")
        os.makedirs(pictures)
        for name in ("IMG_0001.jpg", "photo.jpg"):
            make_image(os.path.join(pictures, name), "600x400", "plasma:fractal")

        def album(name, link, *folders):
            for folder in folders:
                os.makedirs(self.box.path(name, folder))
            for photo in ("IMG_0001.jpg", "photo.jpg"):
                make_image(self.box.path(name, photo), "300x200")
            os.symlink(link, self.box.path(name, "resized"))

        cases = [  # name, link, folders inside, items, where the link leads (None: allowed)
            ("tar", "../../home/Pictures", (), ["tar"], pictures),
            ("absolute", pictures, (), ["absolute"], pictures),
            ("sibling", "../b", (), ["sibling", "b"], self.box.path("b")),
            ("through inside", "inner", (), ["through inside"], pictures),
            ("inside", "sub/copies", ("sub/copies",), ["inside"], None),
        ]
        os.makedirs(self.box.path("b"))
        make_image(self.box.path("b", "photo.jpg"), "500x500", "plasma:fractal")
        os.symlink(pictures, self.box.path("inner"))
        for name, link, folders, items, leads_to in cases:
            with self.subTest(name):
                album(name, link, *folders)
                if name == "through inside":  # a link inside that leads out
                    os.symlink("../inner", self.box.path(name, "inner"))
                before = {**snapshot(pictures), **snapshot(self.box.work)}
                result = self.run_pixshrink(*items)
                after = {**snapshot(pictures), **snapshot(self.box.work)}
                self.assertEqual(unchanged(before, after), before, "nothing replaced")
                self.assertEqual(sorted(os.listdir(pictures)), ["IMG_0001.jpg", "photo.jpg"])
                if leads_to is None:
                    self.assertEqual(result.stderr,
                                     b"A subdirectory or file resized already exists.\n")
                    self.assertEqual(sorted(os.listdir(self.box.path(name, "sub", "copies"))),
                                     ["IMG_0001.jpg", "photo.jpg"])
                    continue
                self.assertIn(("No copies made in resized: it is a link to %s, outside this "
                               "folder, and copies could replace files there.\n"
                               % os.path.realpath(leads_to)).encode(), result.stderr)
                self.assertEqual(sorted(os.listdir(self.box.path(name))),
                                 sorted(["IMG_0001.jpg", "photo.jpg", "resized"] +
                                        (["inner"] if name == "through inside" else [])))
        # b, dropped after the folder that links to it, got its copy as usual.
        self.assertEqual(dimensions(self.box.path("b", "resized", "photo.jpg")), "JPEG 100x100")

    def test_broken_settings_files_give_the_defaults(self):
        make_image(self.box.path("a.png"), "1000x500")
        cases = [  # name, file bytes, permissions
            ("binary", bytes(range(256)) * 64, 0o644),
            ("a 50 MB word", b"9" * (50 * 1024 * 1024), 0o644),
            ("unreadable", b"100\nresized\n", 0),
        ]
        for name, data, mode in cases:
            with self.subTest(name):
                self.box.write_preferences(data)
                os.chmod(self.box.preferences_path(), mode)
                output = self.box.path("a_800.jpg")
                if os.path.exists(output):
                    os.remove(output)
                self.run_pixshrink("a.png", restricted=(mode == 0))
                self.assertEqual(dimensions(output), "JPEG 800x400")
                os.chmod(self.box.preferences_path(), 0o644)


if __name__ == "__main__":
    unittest.main()
