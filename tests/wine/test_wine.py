"""The Windows build under wine, with wine's own command interpreter and a
real ImageMagick 7 for Windows (its magick.exe, installed as ImageMagick's
installer does: a folder under C:\\Program Files and the registry key).

One throw-away prefix and one install for the whole suite (wineboot is paid
once). Wine gives other 8.3 names than Windows did, so the folders the
programs rely on are laid out with symbolic links: C:\\PROGRA~1,
C:\\PROGRA~1\\PIXSHR~1 and C:\\DOCUME~1. Stand-ins that record their command
line take the adapter's place where the exact texts are checked.
"""
import contextlib
import filecmp
import os
import shutil
import subprocess
import tempfile
import time
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_colour as colour  # noqa: E402  (its fixtures and checks)

BUILD = os.environ.get("PIXSHRINK_WINDOWS_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build-windows")
DIST = os.path.join(BUILD, "dist")
RECORDER = os.path.join(BUILD, "test-tools", "recorder.exe")
MAGICK = os.environ.get("PIXSHRINK_WINDOWS_MAGICK") or os.path.join(
    BUILD, "imagemagick-windows", "magick.exe")
SHIPPED = ["convert.exe", "Pixshrink.exe", "mogrify.exe", "pixshrink_preferences.txt",
           "Shortcut to Pixshrink.exe.lnk"]
# Beside the adapter in the shipped folder, for CMYK sources without a profile.
PROFILES = ["cmyk.icc"]
PIXSHRINK = "C:\\PROGRA~1\\PIXSHR~1\\Pixshrink.exe"
INSTALL = "C:\\Program Files\\Pixshrink\\"
IMAGEMAGICK = "C:\\Program Files\\ImageMagick-7.0.8-Q16"
PREFIX = {}  # the suite's paths and environment, made by setUpModule


def setUpModule():
    if not os.path.isfile(MAGICK):
        raise unittest.SkipTest("no ImageMagick for Windows at %s: scripts/windows-imagemagick "
                                "fetches it" % MAGICK)
    root = tempfile.mkdtemp(prefix="pixshrink-wine-")
    home = os.path.join(root, "home")
    os.makedirs(os.path.join(home, "Desktop"))  # wine links the user's desktop here
    # LC_ALL: wine reads the names of files and arguments as UTF-8.
    env = dict(os.environ, HOME=home, WINEPREFIX=os.path.join(root, "prefix"),
               WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64",
               LC_ALL="C.UTF-8", PIXSHRINK_TEST_RECORD="C:\\calls.log")
    env.pop("DISPLAY", None)
    PREFIX.update(root=root, env=env, drive_c=os.path.join(root, "prefix", "drive_c"))
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=600,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    drive_c = PREFIX["drive_c"]
    os.symlink("Program Files", os.path.join(drive_c, "PROGRA~1"))
    os.symlink("Pixshrink", os.path.join(drive_c, "Program Files", "PIXSHR~1"))
    os.symlink("users", os.path.join(drive_c, "DOCUME~1"))
    os.makedirs(os.path.join(drive_c, "pics", "dir"))

    os.makedirs(host(IMAGEMAGICK))
    shutil.copy(MAGICK, host(IMAGEMAGICK + "\\magick.exe"))
    subprocess.run(["wine", "reg", "add", "HKLM\\SOFTWARE\\ImageMagick\\Current", "/v", "BinPath",
                    "/t", "REG_SZ", "/d", IMAGEMAGICK, "/f", "/reg:64"], env=env, check=True,
                   timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=600)

    # The shipped folder as a user unpacks it.
    shipped = os.path.join(root, "shipped")
    shutil.copytree(DIST, shipped)
    PREFIX["shipped"] = shipped


def tearDownModule():
    if "env" in PREFIX:
        subprocess.run(["wineserver", "-k"], env=PREFIX["env"], timeout=60)
        shutil.rmtree(PREFIX["root"], ignore_errors=True)


def host(windows_path):
    """The file in the prefix that a C:\\ path names."""
    return os.path.join(PREFIX["drive_c"], *windows_path[3:].split("\\"))


def wine(*args, cwd=None):
    result = subprocess.run(["wine"] + list(args), cwd=cwd or PREFIX["root"], env=PREFIX["env"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=300)
    return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def make_image(path, size, *pattern):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    extension = os.path.splitext(path)[1]
    made = os.path.join(PREFIX["root"], "made-by-test" + extension)  # the format follows the name
    subprocess.run(["convert", "-size", size] + list(pattern) + [made], check=True)
    os.rename(made, path)


def identify(path, what="%m %wx%h"):
    """Asked from the file's own folder, so that no character of the name means anything."""
    folder, name = os.path.split(path)
    return subprocess.run(["identify", "-format", what, "./" + name], cwd=folder,
                          capture_output=True, check=True, text=True).stdout


def color(path, x, y):
    """The red, green and blue of one pixel, 0 to 255."""
    return tuple(int(v) for v in identify(path, ",".join(
        "%%[fx:int(255*p{%d,%d}.%s+0.5)]" % (x, y, c) for c in "rgb")).split(","))


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


def recorded_calls():
    """(tool, working folder, command line) of each stand-in call, then forgets them."""
    log = host("C:\\calls.log")
    if not os.path.exists(log):
        return []
    with open(log, encoding="utf-8") as f:
        calls = [tuple(line.rstrip("\n").split("\t", 2)) for line in f]
    os.remove(log)
    return calls


@contextlib.contextmanager
def recording_tools():
    """The stand-ins in place of the installed convert.exe and mogrify.exe."""
    saved = os.path.join(PREFIX["root"], "saved-tools")
    os.makedirs(saved, exist_ok=True)
    for tool in ("convert.exe", "mogrify.exe"):
        shutil.move(host(INSTALL + tool), os.path.join(saved, tool))
        shutil.copy(RECORDER, host(INSTALL + tool))
    recorded_calls()
    try:
        yield
    finally:
        for tool in ("convert.exe", "mogrify.exe"):
            shutil.move(os.path.join(saved, tool), host(INSTALL + tool))


@contextlib.contextmanager
def preferences(content):
    path = host(INSTALL + "pixshrink_preferences.txt")
    with open(path, "rb") as f:
        shipped = f.read()
    if content is not None:
        with open(path, "wb") as f:
            f.write(content)
    try:
        yield path
    finally:
        with open(path, "wb") as f:
            f.write(shipped)


class UnderWine(unittest.TestCase):
    """In order: the installer, then the installed programs."""

    def test_1_installer_puts_the_files_in_place(self):
        self.assertEqual(sorted(os.listdir(DIST)), sorted(SHIPPED + PROFILES + ["installer.exe"]))
        status, out = wine("installer.exe", cwd=PREFIX["shipped"])
        self.assertEqual(status, 0)
        ours = [line for line in out.split("\n") if line.startswith(("mkdir ", "copy "))]
        self.assertEqual(ours, [
            'mkdir "C:\\Program files\\Pixshrink"',
            'copy "convert.exe" "C:\\PROGRA~1\\PIXSHR~1\\convert.exe"',
            'copy "Pixshrink.exe" "C:\\PROGRA~1\\PIXSHR~1\\Pixshrink.exe"',
            'copy "mogrify.exe" "C:\\PROGRA~1\\PIXSHR~1\\mogrify.exe"',
            'copy "pixshrink_preferences.txt" "C:\\PROGRA~1\\PIXSHR~1\\pixshrink_preferences.txt"',
            'copy "Shortcut to Pixshrink.exe.lnk" '
            '"C:\\PROGRA~1\\PIXSHR~1\\Shortcut to Pixshrink.exe.lnk"',
            # Wine's set takes "username " with its blank as the name and finds
            # nothing, so the documented fallback applies: no user name.
            'copy "Shortcut to Pixshrink.exe.lnk" "C:\\DOCUME~1\\\\Desktop\\Pixshrink.exe.lnk"',
        ])
        for name in SHIPPED:
            self.assertTrue(filecmp.cmp(os.path.join(PREFIX["shipped"], name),
                                        host(INSTALL + name), shallow=False), name)
        self.assertFalse(os.path.exists(os.path.join(PREFIX["shipped"], "user.txt")))
        with open(host(INSTALL + "pixshrink_preferences.txt"), "rb") as f:
            self.assertEqual(f.read(), b"800\r\nresized\r\n")

    def test_2_dropped_files_and_folders_with_imagemagick(self):
        h = host("C:\\h")
        # Decoys: what a name outside the code page, a wildcard or %OS% would
        # have turned into. Each source has its own size, so a copy tells
        # which file was read.
        make_image(os.path.join(h, "omega.jpg"), "300x400", "xc:red")
        for decoy in ("ab.jpg", "cd.jpg"):
            make_image(os.path.join(h, decoy), "40x40", "xc:black")
        make_image(os.path.join(h, "Windows_NT.jpg"), "100x100", "xc:black")
        make_image(os.path.join(h, "photo.jpg"), "1632x1224", "-seed", "3", "plasma:fractal")
        make_image(os.path.join(h, "Ωmega.jpg"), "400x300", "xc:blue")
        make_image(os.path.join(h, "日本.jpg"), "500x250", "xc:green")
        make_image(os.path.join(h, "%OS%.jpg"), "600x300", "xc:yellow")
        # Transparent but for a red disc in the middle.
        make_image(os.path.join(h, "clear.png"), "400x200", "xc:none", "-fill", "red",
                   "-draw", "circle 200,100 200,160")
        make_image(os.path.join(h, "anim.gif"), "200x100", "xc:red", "xc:blue", "xc:green")
        folder = os.path.join(h, "Фото")
        make_image(os.path.join(folder, "Ωmega.jpg"), "400x300", "xc:blue")
        make_image(os.path.join(folder, "日本.png"), "500x250", "xc:green")
        make_image(os.path.join(folder, "-x.jpg"), "320x160", "xc:gray")
        make_image(os.path.join(folder, "z.jpg"), "160x320", "xc:gray")
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not an image\n")
        before = files_under(h)

        items = ["C:\\h\\photo.jpg", "C:\\h\\Ωmega.jpg", "C:\\h\\日本.jpg", "C:\\h\\%OS%.jpg",
                 "C:\\h\\clear.png", "C:\\h\\anim.gif", "C:\\h\\Фото"]
        status, out = wine(PIXSHRINK, *items)
        self.assertEqual(status, 0, out)
        for item in items:
            self.assertIn("converting: " + item + "\n", out)
        self.assertIn("notes.txt: no copy", out)

        copies = {  # copy -> its format and size
            "photo_800.jpg": "JPEG 800x600",
            "Ωmega_800.jpg": "JPEG 800x600",
            "日本_800.jpg": "JPEG 800x400",
            "%OS%_800.jpg": "JPEG 800x400",
            "clear_800.jpg": "JPEG 800x400",
            "anim_800.jpg": "JPEG 800x400",
            os.path.join("Фото", "resized", "Ωmega.jpg"): "JPEG 800x600",
            os.path.join("Фото", "resized", "日本.jpg"): "JPEG 800x400",
            os.path.join("Фото", "resized", "-x.jpg"): "JPEG 800x400",
            os.path.join("Фото", "resized", "z.jpg"): "JPEG 400x800",
        }
        self.assertEqual(files_under(h), sorted(before + list(copies)))
        for copy, expected in copies.items():
            self.assertEqual(identify(os.path.join(h, copy)), expected, copy)
        def assert_near(path, x, y, expected):
            got = color(os.path.join(h, path), x, y)
            self.assertTrue(all(abs(a - b) <= 8 for a, b in zip(got, expected)), (path, got))

        assert_near("Ωmega_800.jpg", 400, 300, (0, 0, 255))
        assert_near("clear_800.jpg", 1, 1, (255, 255, 255))  # transparency on white
        assert_near("clear_800.jpg", 400, 200, (255, 0, 0))
        assert_near("anim_800.jpg", 400, 200, (255, 0, 0))  # the first frame

    def test_3_exact_command_texts(self):
        root = "Z:" + PREFIX["root"].replace("/", "\\")
        with recording_tools():
            status, out = wine(PIXSHRINK, "C:\\pics\\a.b.jpg", "C:\\pics\\dir",
                               'C:\\My Pictures\\x "q".png', "C:\\h\\%OS%.jpg",
                               "C:\\h\\Ωmega.jpg")
            calls = recorded_calls()
        self.assertEqual(status, 0)
        self.assertEqual(out, "converting: C:\\pics\\a.b.jpg\n[convert.exe ran]\n"
                              "converting: C:\\pics\\dir\n[mogrify.exe ran]\n"
                              'converting: C:\\My Pictures\\x "q".png\n[convert.exe ran]\n'
                              "converting: C:\\h\\%OS%.jpg\n[convert.exe ran]\n"
                              "converting: C:\\h\\Ωmega.jpg\n[convert.exe ran]\n")
        self.assertEqual(calls, [
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\pics\\a.b.jpg" -filter catrom '
             '-resize 800x800 "C:\\pics\\a.b_800.jpg"'),
            ("mogrify.exe", "C:\\pics\\dir",
             "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -path resized *.*"),
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\My Pictures\\x ""q"".png" -filter catrom '
             '-resize 800x800 "C:\\My Pictures\\x ""q""_800.jpg"'),
            # Nothing expanded: ImageMagick reads %% in an output name as one %.
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\h\\%OS%.jpg" -filter catrom '
             '-resize 800x800 "C:\\h\\%%OS%%_800.jpg"'),
            ("convert.exe", root,
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\h\\Ωmega.jpg" -filter catrom '
             '-resize 800x800 "C:\\h\\Ωmega_800.jpg"'),
        ])
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\resized")))

    def test_4_preferences_come_from_the_install_folder(self):
        with preferences(b"640\r\nthumbs\r\n"), recording_tools():
            status, _ = wine(PIXSHRINK, "C:\\pics\\b.png", "C:\\pics\\dir")
            calls = recorded_calls()
        self.assertEqual(status, 0)
        self.assertTrue(calls[0][2].endswith('-resize 640x640 "C:\\pics\\b_640.jpg"'), calls)
        self.assertTrue(calls[1][2].endswith("-resize 640x640 -path thumbs *.*"), calls)
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\thumbs")))

    def test_5_settings_menu_in_a_terminal(self):
        tmux = ["tmux", "-L", "pixshrink-wine-%d" % os.getpid()]
        env_words = " ".join("%s='%s'" % (k, PREFIX["env"][k]) for k in (
            "HOME", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LC_ALL"))
        command = "cd '%s' && env -u DISPLAY %s wine '%s'; echo \"EXIT=$?\"; sleep 60" % (
            PREFIX["root"], env_words, PIXSHRINK)
        subprocess.run(tmux + ["new-session", "-d", "-x", "100", "-y", "50", command],
                       check=True, env=PREFIX["env"])
        self.addCleanup(subprocess.run, tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        saved = self.enterContext(preferences(None))

        def screen():
            return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                                  text=True).stdout

        def wait_for(text, timeout=60):
            deadline = time.monotonic() + timeout
            while text not in screen():
                self.assertLess(time.monotonic(), deadline, "no %r in:\n%s" % (text, screen()))
                time.sleep(0.2)

        def press(*keys):
            subprocess.run(tmux + ["send-keys"] + list(keys), check=True)

        wait_for("4. Quit")
        press("2")
        wait_for("Enter new size (e.g. 500, not 500x500):")  # the pane drops trailing blanks
        press("640", "Enter")
        wait_for("Is 640 correct (y/n)?")
        press("y")
        wait_for("Preferences updated.")
        press("x")  # the pause
        wait_for("2. Change output size (640x640)")
        press("3")
        wait_for("Enter new directory:")
        press("-l", "Фото_résumé")
        press("Enter")
        wait_for("Is Фото_résumé correct (y/n)?")
        press("y")
        wait_for("Preferences updated.")
        press("x")
        wait_for("3. Change output directory (Фото_résumé)")
        press("4")
        wait_for("EXIT=0")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), "640\r\nФото_résumé\r\n".encode())

        # A dropped folder then gets that subfolder, made by the interpreter's mkdir.
        folder = host("C:\\menu-drop")
        make_image(os.path.join(folder, "a.jpg"), "1000x500", "xc:blue")
        status, out = wine(PIXSHRINK, "C:\\menu-drop")
        self.assertEqual(status, 0, out)
        self.assertEqual(identify(os.path.join(folder, "Фото_résumé", "a.jpg")), "JPEG 640x320")

    def test_6_a_file_dropped_on_the_desktop_shortcut(self):
        # Wine's set finds no user name (above), so the shortcut goes where the
        # installer puts it on Windows.
        user = next(name for name in os.listdir(host("C:\\users")) if name != "Public")
        desktop_link = "C:\\users\\%s\\Desktop\\Pixshrink.exe.lnk" % user
        shutil.copy(host(INSTALL + "Shortcut to Pixshrink.exe.lnk"), host(desktop_link))
        make_image(host("C:\\drop\\dropped photo.jpg"), "900x1200", "xc:orange")
        status, out = wine("start", "/wait", desktop_link, "C:\\drop\\dropped photo.jpg")
        self.assertEqual(status, 0, out)
        self.assertEqual(identify(host("C:\\drop\\dropped photo_800.jpg")), "JPEG 600x800")

    def test_7_colour_orientation_and_largest_picture(self):
        """The colour fixtures through the real ImageMagick 7 for Windows, which
        reads all of them: as file items with the installed adapter, and as a
        folder with the shipped folder's adapter, its profiles beside it."""
        fixtures = os.path.join(PREFIX["root"], "colour-fixtures")
        os.makedirs(fixtures)
        colour.make_fixtures(fixtures)
        references = {}
        for name, (_, _, (source, steps)) in colour.FIXTURES.items():
            references[name] = os.path.join(fixtures, "reference-" + name + ".png")
            colour.run("convert", os.path.join(fixtures, source), *steps, references[name])
        items = host("C:\\colour")
        os.makedirs(os.path.join(items, "card", "resized"))
        # This ImageMagick reads no AVIF.
        fixtures_read = [name for name in colour.FIXTURES if not name.endswith(".avif")]
        for name in fixtures_read:
            shutil.copy(os.path.join(fixtures, name), items)
            shutil.copy(os.path.join(fixtures, name), os.path.join(items, "card"))

        def check(name, copy, managed=True):
            size, with_exif, _ = colour.FIXTURES[name]
            self.assertEqual(colour.identify(copy, "%m %wx%h %[colorspace]"),
                             "JPEG %s sRGB" % size)
            tags = colour.exif(copy, "Orientation", "DateTimeOriginal", "Make",
                               "ProfileDescription", "ColorComponents")
            self.assertEqual(tags.get("ColorComponents"), "3")
            self.assertEqual(tags.get("Orientation", "1"), "1")
            if with_exif:
                self.assertEqual(tags.get("DateTimeOriginal"), "2024:05:06 07:08:09")
                self.assertEqual(tags.get("Make"), "TestCam")
            if name.startswith("adobe"):
                self.assertIn("Adobe RGB", tags.get("ProfileDescription", ""))
            if managed:
                self.assertGreaterEqual(colour.psnr(references[name], copy), 38.0)

        status, out = wine(PIXSHRINK, *["C:\\colour\\" + name for name in fixtures_read])
        self.assertEqual(status, 0, out)
        for name in fixtures_read:
            with self.subTest(name):
                # The installer copies no CMYK profile: an installed adapter
                # turns a CMYK source without one of its own into RGB all the same.
                check(name, os.path.join(items, name.rsplit(".", 1)[0] + "_800.jpg"),
                      managed=not name.startswith(("cmyk.", "ycck.")))

        shipped = "Z:" + os.path.join(PREFIX["shipped"], "mogrify.exe").replace("/", "\\")
        status, out = wine(shipped, "-format", "jpg", "-resize", "800x800", "-path", "resized",
                           "*.*", cwd=os.path.join(items, "card"))
        self.assertEqual(status, 0, out)
        for name in fixtures_read:
            with self.subTest("folder " + name):
                check(name, os.path.join(items, "card", "resized", name.rsplit(".", 1)[0] + ".jpg"))
        self.assertEqual([n for top, _, names in os.walk(host("C:\\users")) for n in names
                          if n.startswith("pixshrink-") and n.endswith((".icc", ".exif"))], [])


if __name__ == "__main__":
    unittest.main()
