"""The Windows build under wine, with wine's own command interpreter.

One throw-away prefix for the whole suite (wineboot is paid once). Wine gives
other 8.3 names than Windows did, so the folders the programs rely on are laid
out with symbolic links: C:\\PROGRA~1, C:\\PROGRA~1\\PIXSHR~1 and C:\\DOCUME~1.
"""
import filecmp
import os
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("PIXSHRINK_WINDOWS_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build-windows")
DIST = os.path.join(BUILD, "dist")
RECORDER = os.path.join(BUILD, "test-tools", "recorder.exe")
SHIPPED = ["convert.exe", "Pixshrink.exe", "mogrify.exe", "pixshrink_preferences.txt",
           "Shortcut to Pixshrink.exe.lnk"]
PIXSHRINK = "C:\\PROGRA~1\\PIXSHR~1\\Pixshrink.exe"
PREFIX = {}  # the suite's paths and environment, made by setUpModule


def setUpModule():
    root = tempfile.mkdtemp(prefix="pixshrink-wine-")
    home = os.path.join(root, "home")
    os.makedirs(os.path.join(home, "Desktop"))  # wine links the user's desktop here
    env = dict(os.environ, HOME=home, WINEPREFIX=os.path.join(root, "prefix"),
               WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64",
               PIXSHRINK_TEST_RECORD="C:\\calls.log")
    env.pop("DISPLAY", None)
    PREFIX.update(root=root, env=env, drive_c=os.path.join(root, "prefix", "drive_c"))
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=600,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=600)

    drive_c = PREFIX["drive_c"]
    os.symlink("Program Files", os.path.join(drive_c, "PROGRA~1"))
    os.symlink("Pixshrink", os.path.join(drive_c, "Program Files", "PIXSHR~1"))
    os.symlink("users", os.path.join(drive_c, "DOCUME~1"))
    os.makedirs(os.path.join(drive_c, "pics", "dir"))

    shipped = os.path.join(root, "shipped")
    os.makedirs(shipped)
    for name in ("Pixshrink.exe", "installer.exe", "pixshrink_preferences.txt",
                 "Shortcut to Pixshrink.exe.lnk"):
        shutil.copy(os.path.join(DIST, name), shipped)
    for tool in ("convert.exe", "mogrify.exe"):
        shutil.copy(RECORDER, os.path.join(shipped, tool))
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
                            stderr=subprocess.STDOUT, timeout=120)
    return result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n")


def recorded_calls():
    """(tool, working folder, command line) of each stand-in call, then forgets them."""
    log = host("C:\\calls.log")
    if not os.path.exists(log):
        return []
    with open(log, encoding="latin-1") as f:
        calls = [tuple(line.rstrip("\n").split("\t", 2)) for line in f]
    os.remove(log)
    return calls


class UnderWine(unittest.TestCase):
    """In order: the installer, then the installed programs."""

    def test_1_installer_puts_the_files_in_place(self):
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
                                        host("C:\\Program Files\\Pixshrink\\" + name),
                                        shallow=False), name)
        self.assertFalse(os.path.exists(os.path.join(PREFIX["shipped"], "user.txt")))
        with open(host("C:\\Program Files\\Pixshrink\\pixshrink_preferences.txt"), "rb") as f:
            self.assertEqual(f.read(), b"800\r\nresized\r\n")

    def test_2_file_and_folder_items(self):
        recorded_calls()
        status, out = wine(PIXSHRINK, "C:\\pics\\a.b.jpg", "C:\\pics\\dir",
                           'C:\\My Pictures\\x "q".png')
        self.assertEqual(status, 0)
        self.assertEqual(out, "converting: C:\\pics\\a.b.jpg\n[convert.exe ran]\n"
                              "converting: C:\\pics\\dir\n[mogrify.exe ran]\n"
                              'converting: C:\\My Pictures\\x "q".png\n[convert.exe ran]\n')
        self.assertEqual(recorded_calls(), [
            ("convert.exe", "Z:" + PREFIX["root"].replace("/", "\\"),
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\pics\\a.b.jpg" -filter catrom '
             '-resize 800x800 "C:\\pics\\a.b_800.jpg"'),
            ("mogrify.exe", "C:\\pics\\dir",
             "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -path resized *.*"),
            ("convert.exe", "Z:" + PREFIX["root"].replace("/", "\\"),
             'C:\\PROGRA~1\\PIXSHR~1\\convert.exe "C:\\My Pictures\\x ""q"".png" -filter catrom '
             '-resize 800x800 "C:\\My Pictures\\x ""q""_800.jpg"'),
        ])
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\resized")))

    def test_3_preferences_come_from_the_install_folder(self):
        preferences = host("C:\\Program Files\\Pixshrink\\pixshrink_preferences.txt")
        with open(preferences, "rb") as f:
            shipped = f.read()

        def restore():
            with open(preferences, "wb") as f:
                f.write(shipped)
        self.addCleanup(restore)
        with open(preferences, "wb") as f:
            f.write(b"640\r\nthumbs\r\n")
        recorded_calls()
        status, _ = wine(PIXSHRINK, "C:\\pics\\b.png", "C:\\pics\\dir")
        self.assertEqual(status, 0)
        calls = recorded_calls()
        self.assertTrue(calls[0][2].endswith('-resize 640x640 "C:\\pics\\b_640.jpg"'), calls)
        self.assertTrue(calls[1][2].endswith("-resize 640x640 -path thumbs *.*"), calls)
        self.assertTrue(os.path.isdir(host("C:\\pics\\dir\\thumbs")))

    def test_4_settings_menu_in_a_terminal(self):
        tmux = ["tmux", "-L", "pixshrink-wine-%d" % os.getpid()]
        env_words = " ".join("%s='%s'" % (k, PREFIX["env"][k])
                             for k in ("HOME", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"))
        command = "cd '%s' && env %s wine '%s'; echo \"EXIT=$?\"; sleep 60" % (
            PREFIX["root"], env_words, PIXSHRINK)
        subprocess.run(tmux + ["new-session", "-d", "-x", "100", "-y", "50", command],
                       check=True, env=PREFIX["env"])
        self.addCleanup(subprocess.run, tmux + ["kill-server"], stderr=subprocess.DEVNULL)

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
        press("4")
        wait_for("EXIT=0")
        with open(host("C:\\Program Files\\Pixshrink\\pixshrink_preferences.txt"), "rb") as f:
            self.assertEqual(f.read(), b"640\r\nresized\r\n")


if __name__ == "__main__":
    unittest.main()
