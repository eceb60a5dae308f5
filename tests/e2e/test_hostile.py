"""What users really drop, end to end with the real ImageMagick: odd names,
things that are no image, places that cannot be read or written, and broken
settings files. Each gets a message or the defaults, never a changed source."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

from harness import (PIXSHRINK, E2ETestCase, Listener, assert_policy_refuses_strangers_formats,
                     dimensions, imagemagick_programs, make_image, sizes_left_out, snapshot,
                     traced_run, unchanged, write_linking_drawings)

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
        result = self.run_pixshrink("--", *items)  # -resize.png is a file after --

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


# Names that ImageMagick would read as something else: a frame selection or
# pattern that names another file, a format prefix, an option, a list. Each
# picture is of its own size, so that a copy shows which file it was made of.
TRICKY_NAMES = [b"photo.jpg", b"photo.jpg[0]", b"scan [2].jpg", b"x.jpg[0-99999]", b"x.jpg",
                b"text:x.jpg", b"msl:a.jpg", b"a.jpg", b"@list.jpg", b"-write x.jpg",
                b"star*.png", b"starfish.png", b"a?.png", b"ab.png", b"{a,b}.png", b"%d.png"]


def tricky_size(i):
    """The size of picture `i` of TRICKY_NAMES, and of its copy in a box of 100."""
    return "200x%d" % (20 + 2 * i), "JPEG 100x%d" % (10 + i)


class ImageMagickReadsOnlyTheFile(E2ETestCase):
    """Each dropped file is read as itself by the reader its header names,
    and by nothing else: no other file is read, nothing is written but the
    copy, nothing runs and nothing connects, whatever its name or content.
    The adapter's run folder (ImageMagick's temporary folder) goes with the run."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")
        self.temporary = self.box.temporary

    def env(self, path=None):
        env = self.box.env()
        env["TMPDIR"] = self.temporary
        if path is not None:
            env["PATH"] = path
        return env

    def pixshrink(self, *items, cwd=None, path=None):
        result = subprocess.run([PIXSHRINK] + list(items), cwd=cwd or self.box.work,
                                env=self.env(path), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=300)
        self.assertStatusTellsWhetherEveryCopyWasMade(result)
        self.assertEqual(os.listdir(self.temporary), [], "the run's folder is left")
        return result

    def test_a_name_is_the_file_it_names(self):
        album = os.path.join(os.fsencode(self.box.work), b"album")
        for i, name in enumerate(TRICKY_NAMES):
            make_image(os.path.join(album, name), tricky_size(i)[0], "gradient:red-blue")
        before = snapshot(album)
        for form in ("relative", "absolute"):
            for i, name in enumerate(TRICKY_NAMES):
                with self.subTest(form=form, name=name):
                    item = name if form == "relative" else os.path.join(album, name)
                    result = self.pixshrink("--", item, cwd=album)  # "-write x.jpg" too
                    copy = os.path.join(album, name[:name.rfind(b".")] + b"_100.jpg")
                    self.assertEqual(dimensions(copy), tricky_size(i)[1], result.stderr)
                    os.remove(copy)
        result = self.pixshrink("album")
        copies = sorted(dimensions(os.path.join(album, b"resized", n))
                        for n in os.listdir(os.path.join(album, b"resized")))
        self.assertEqual(copies, sorted(tricky_size(i)[1] for i in range(len(TRICKY_NAMES))),
                         result.stderr)
        self.assertEqual(unchanged(before, snapshot(album)), before, "sources unchanged")

    def test_drawings_scripts_and_links_read_run_and_fetch_nothing(self):
        outside = self.box.path("outside")
        os.makedirs(outside)
        secret = os.path.join(outside, "secret.png")
        make_image(secret, "40x40", "xc:red")
        doomed = os.path.join(outside, "doomed.png")  # what ephemeral: would delete
        make_image(doomed, "40x40", "xc:red")
        written = os.path.join(outside, "PWNED.png")
        script = os.path.join(outside, "script.msl")
        with open(script, "w") as f:
            f.write('<?xml version="1.0"?><image size="10x10"><read filename="xc:red"/>'
                    '<write filename="%s"/></image>\n' % written)
        listener = Listener(self)
        notes = os.path.join(outside, "notes.txt")
        with open(notes, "w") as f:
            f.write("my notes, not for a copy\n")
        links = ["text:" + notes, secret, "file://" + secret, "msl:" + script,
                 "ephemeral:" + doomed, "http://127.0.0.1:%d/x.png" % listener.port,
                 "https://127.0.0.1:%d/x.png" % listener.port, "mvg:" + script]
        album = self.box.path("album")
        os.makedirs(album)
        names = write_linking_drawings(album, "drawing", ("svg", "msvg", "jpg"), links)
        # Drawing and scripting files as they come, with a byte that is no text.
        self.box.make_file("album", "draw.mvg",
                           data=b"\x01viewbox 0 0 40 40\nimage over 0,0 0,0 'text:%s'\n"
                           % notes.encode())
        with open(script, "rb") as f:
            self.box.make_file("album", "run.msl", data=b"\x01" + f.read())
        make_image(os.path.join(album, "photo.png"), "300x200", "xc:blue")
        no_reader = "a format that the ImageMagick here cannot read"
        refused = "ImageMagick's security policy here does not allow this format"
        # ImageMagick here takes neither for what its name says; where one
        # does, the policy refuses it.
        either = "(?:not an image|%s)" % re.escape(refused)
        expected = {name: re.escape(no_reader) for name in names}
        expected.update({"draw.mvg": either, "run.msl": either})

        for form in ("folder", "file items"):
            with self.subTest(form=form):
                items = ["album"] if form == "folder" else \
                    [os.path.join("album", n) for n in sorted(expected) + ["photo.png"]]
                log = os.path.join(self.box.root, "strace-%s.log" % form.replace(" ", "-"))
                result, seen = traced_run([PIXSHRINK] + items, log, cwd=self.box.work,
                                          env=self.env(), stdin=subprocess.DEVNULL,
                                          capture_output=True, timeout=300)
                errors = result.stderr.decode()
                for name, reason in expected.items():
                    self.assertRegex(errors, r"(?m)^(?:album/)?%s: no copy \(%s\)$"
                                     % (re.escape(name), reason))
                copy = os.path.join(album, "resized", "photo.jpg") if form == "folder" else \
                    os.path.join(album, "photo_100.jpg")
                self.assertEqual(dimensions(copy), "JPEG 100x67")
                self.assertEqual(listener.connections, 0, "a connection was made")
                self.assertFalse(os.path.exists(written), "a script wrote a file")
                self.assertTrue(os.path.exists(doomed), "a file was deleted")
                self.assertEqual(seen.connections, [])
                self.assertEqual([p for p in seen.opened if p.startswith(outside)], [])
                # Nothing but the dropped item, the run's own folders and the system's.
                ours = (album, self.temporary, self.box.home, os.path.dirname(PIXSHRINK))
                system = ("/usr/", "/lib", "/etc/", "/proc/", "/sys/", "/dev/")
                self.assertEqual([p for p in seen.opened
                                  if p.startswith("/") and not p.startswith(ours + system)], [])
                started = {os.path.basename(p) for p in seen.programs}
                self.assertLessEqual(started, {"Pixshrink.exe", "convert.exe", "mogrify.exe"}
                                     | imagemagick_programs())
                # ImageMagick's own temporary files live in the run's folder.
                self.assertEqual([p for p in seen.opened if "/magick-" in p and
                                  not p.startswith(self.temporary + "/pixshrink-run-")], [])
                self.assertEqual(os.listdir(self.temporary), [], "the run's folder is left")

    def test_no_program_that_came_with_a_folder_runs(self):
        card = self.box.path("card")
        os.makedirs(card)
        sentinel = os.path.join(self.box.root, "PLANTED-RAN")
        for name in ("gs", "inkscape", "rsvg-convert", "ffmpeg", "dcraw", "ufraw-batch",
                     "soffice", "dot", "hp2xx", "mv", "rm", "sh", "curl", "wget"):
            with open(os.path.join(card, name), "w") as f:
                f.write("#!/bin/sh\necho \"$0\" >> '%s'\n" % sentinel)
            os.chmod(os.path.join(card, name), 0o755)
        self.box.make_file("card", "doc.pdf",
                           data=b"%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n")
        self.box.make_file("card", "page.eps",
                           data=b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n")
        self.box.make_file("card", "pic.svg",
                           data=b'<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>\n')
        self.box.make_file("card", "IMG_1.CR2", data=b"II*\0\x10\0\0\0CR\x02\0" + bytes(4000))
        make_image(os.path.join(card, "photo.png"), "300x200")
        system = os.environ["PATH"]
        for path, items, cwd in [(":" + system, ["card"], None),
                                 ("." + os.pathsep + system, ["doc.pdf", "pic.svg", "page.eps",
                                                              "IMG_1.CR2"], card)]:
            with self.subTest(path=path[:2], items=items):
                log = os.path.join(self.box.root, "strace.log")
                result, seen = traced_run([PIXSHRINK] + items, log, cwd=cwd or self.box.work,
                                          env=self.env(path), stdin=subprocess.DEVNULL,
                                          capture_output=True, timeout=300)
                self.assertFalse(os.path.exists(sentinel), "a planted program ran")
                self.assertEqual([p for p in seen.programs if p.startswith(card)], [])
                self.assertIn(b"doc.pdf: no copy (ImageMagick's security policy here does not "
                              b"allow this format)", result.stderr)
                self.assertIn(b"IMG_1.CR2: no copy (a camera raw file that the ImageMagick here "
                              b"cannot read)", result.stderr)
                self.assertEqual(os.listdir(self.temporary), [], "the run's folder is left")

    def test_the_adapters_policy_is_in_force(self):
        result = subprocess.run([os.path.join(self.box.install_dir, "convert.exe"), "-list",
                                 "policy"], env=self.env(), capture_output=True, timeout=60)
        listing = result.stdout.decode()
        ours = re.search(r"Path: (%s/pixshrink-run-\d+-\d+)/policy\.xml\n(.*?)(?:\n\n|\nPath:|$)"
                         % re.escape(self.temporary), listing, re.S)
        self.assertIsNotNone(ours, listing)
        assert_policy_refuses_strangers_formats(self, ours.group(2))
        self.assertRegex(ours.group(2), r"Policy: Path\n\s+rights: None\s*\n\s+pattern: @\*")
        self.assertEqual(os.listdir(self.temporary), [], "the run's folder is left")

    def test_a_stopped_run_leaves_no_folder_of_its_own(self):
        album = self.box.path("album")
        make_image(os.path.join(album, "p00.png"), "1600x1200", "plasma:fractal")
        for i in range(1, 16):
            shutil.copy(os.path.join(album, "p00.png"), os.path.join(album, "p%02d.png" % i))
        # One killed outright leaves its folder, which the next run removes.
        killed = os.path.join(self.temporary, "pixshrink-run-999999999-1")
        os.makedirs(os.path.join(killed, "inner"))
        for delay in (0.3, 0.9):
            with self.subTest(delay=delay):
                run = subprocess.Popen([PIXSHRINK, "album"], cwd=self.box.work, env=self.env(),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
                time.sleep(delay)
                os.killpg(run.pid, signal.SIGTERM)
                run.wait(timeout=60)
                deadline = time.monotonic() + 5
                while os.listdir(self.temporary) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(os.listdir(self.temporary), [], "a run's folder is left")
                shutil.rmtree(os.path.join(album, "resized"), ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
