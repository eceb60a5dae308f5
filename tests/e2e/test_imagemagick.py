"""The real ImageMagick from Debian's packages, through the shipped adapter."""
import os
import shutil
import subprocess
import unittest

from harness import PIXSHRINK, E2ETestCase, digest, dimensions, file_call, make_image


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


def huge_pages_help():
    """Whether the kernel gives transparent huge pages and glibc knows the tunable."""
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            mode = f.read()
    except OSError:
        return False
    library, _, version = os.confstr("CS_GNU_LIBC_VERSION").partition(" ")
    numbers = tuple(int(n) for n in version.split(".")[:2])
    return ("[always]" in mode or "[madvise]" in mode) and library == "glibc" and numbers >= (2, 35)


class ImageMagicksEnvironment(E2ETestCase):
    """ImageMagick runs with malloc on huge pages where they help, and keeps
    freed memory for the next image; the user's own glibc tunables stay, a
    choice of huge pages included."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        make_image(self.box.path("wide.png"), "1600x1200", "plasma:fractal")
        for i, pattern in enumerate(("plasma:fractal", "gradient:red-blue", "plasma:fractal")):
            make_image(self.box.path("album", "p%d.jpg" % i), "1632x1224", pattern)

    def run_with_tunables(self, tunables, record=None):
        """Runs Pixshrink on a file and a folder with GLIBC_TUNABLES as given
        (None: unset); with `record`, each ImageMagick run first appends its
        GLIBC_TUNABLES there. Returns the copies' digests by name."""
        env = self.box.env()
        env.pop("GLIBC_TUNABLES", None)
        if tunables is not None:
            env["GLIBC_TUNABLES"] = tunables
        if record:
            tools = os.path.join(self.box.root, "tools")
            os.makedirs(tools, exist_ok=True)
            for name in ("convert-im6.q16", "convert-im6.q16hdri", "convert"):
                real = shutil.which(name)
                if not real:
                    continue
                with open(os.path.join(tools, name), "w") as f:
                    f.write('#!/bin/sh\necho "${GLIBC_TUNABLES-unset}" >> "%s"\nexec "%s" "$@"\n'
                            % (record, real))
                os.chmod(os.path.join(tools, name), 0o755)
            env["PATH"] = tools + os.pathsep + env["PATH"]
        for copy in ("wide_800.jpg", "album/resized"):
            shutil.rmtree(self.box.path(copy), ignore_errors=True)
            if os.path.isfile(self.box.path(copy)):
                os.remove(self.box.path(copy))
        result = subprocess.run([PIXSHRINK, "wide.png", "album"], cwd=self.box.work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        copies = {"wide_800.jpg": digest(self.box.path("wide_800.jpg"))}
        for name in os.listdir(self.box.path("album", "resized")):
            copies[name] = digest(self.box.path("album", "resized", name))
        return copies

    def test_every_run_gets_the_memory_settings_unless_the_user_chose(self):
        heap = ":glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864"
        added = (":glibc.malloc.hugetlb=1" if huge_pages_help() else "") + heap
        cases = [  # the user's GLIBC_TUNABLES, what ImageMagick gets
            (None, added[1:]),
            ("glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0" + heap),
            ("glibc.malloc.arena_max=4", "glibc.malloc.arena_max=4" + added),
            ("glibc.malloc.trim_threshold=131072:glibc.malloc.hugetlb=0",
             "glibc.malloc.trim_threshold=131072:glibc.malloc.hugetlb=0"
             ":glibc.malloc.mmap_threshold=33554432"),
        ]
        for i, (tunables, expected) in enumerate(cases):
            with self.subTest(tunables):
                record = os.path.join(self.box.root, "tunables-%d.log" % i)
                self.run_with_tunables(tunables, record)
                with open(record) as f:
                    seen = f.read().split("\n")[:-1]
                self.assertGreaterEqual(len(seen), 2, "a file item and a folder batch")
                self.assertEqual(set(seen), {expected})

    def test_copies_are_the_same_with_the_memory_settings_and_without(self):
        with_them = self.run_with_tunables(None)
        # glibc's own defaults, named so that nothing is added.
        without = self.run_with_tunables("glibc.malloc.hugetlb=0:glibc.malloc.mmap_threshold=131072"
                                         ":glibc.malloc.trim_threshold=131072")
        self.assertEqual(len(with_them), 4)
        self.assertEqual(with_them, without)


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
