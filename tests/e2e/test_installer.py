"""The built installer, run from a copy of the shipped folder on a fresh account."""
import filecmp
import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from harness import DIST, INSTALLER, E2ETestCase, dimensions, make_image

SHIPPED = ["convert.exe", "Pixshrink.exe", "mogrify.exe", "pixshrink_preferences.txt",
           "Shortcut to Pixshrink.exe.lnk"]
WINDOWS_SHORTCUT = os.environ.get("PIXSHRINK_WINDOWS_SHORTCUT", "")
COPIED = "        1 file(s) copied.\n"
NOT_COPIED = "        0 file(s) copied.\n"
PAUSE = "Press any key to continue . . . \n"
LAUNCHER = "Pixshrink.exe.desktop"  # what the shortcut Pixshrink.exe.lnk is on a desktop


def copy_lines(user):
    lines = ['copy "%s" "C:\\PROGRA~1\\PIXSHR~1\\%s"\n' % (name, name) for name in SHIPPED]
    desktop = ('copy "Shortcut to Pixshrink.exe.lnk" '
               '"C:\\DOCUME~1\\%s\\Desktop\\Pixshrink.exe.lnk"\n' % user)
    return lines, desktop


MKDIR = 'mkdir "C:\\Program files\\Pixshrink"\n'


class InstallerCase(E2ETestCase):
    """A copy of the shipped folder and a home with a desktop but no install."""

    def setUp(self):
        super().setUp()
        shutil.rmtree(self.box.install_dir)  # a fresh account has none
        self.shipped = os.path.join(self.box.root, "shipped")
        shutil.copytree(DIST, self.shipped)
        self.desktop = os.path.join(self.box.home, "Desktop")
        os.makedirs(self.desktop)
        self.user = pwd.getpwuid(os.geteuid()).pw_name

    def install(self, status=0, **env):
        environment = self.box.env()
        environment.pop("USERNAME", None)  # learnt from the login name
        environment.update(env)
        result = subprocess.run([os.path.join(self.shipped, "installer")], cwd=self.shipped,
                                env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual(result.returncode, status, result.stdout.decode())
        return result.stdout.decode()

    def assert_installed(self):
        for name in SHIPPED:
            self.assertTrue(filecmp.cmp(os.path.join(self.shipped, name),
                                        os.path.join(self.box.install_dir, name), shallow=False),
                            name)
        self.assert_launcher(os.path.join(self.desktop, LAUNCHER))
        self.assertFalse(os.path.exists(os.path.join(self.shipped, "user.txt")))

    def assert_launcher(self, path):
        """The shortcut as desktops take it: a desktop entry its owner may run."""
        self.assertTrue(filecmp.cmp(os.path.join(self.shipped, SHIPPED[4]), path, shallow=False))
        self.assertTrue(os.stat(path).st_mode & stat.S_IXUSR, oct(os.stat(path).st_mode))
        info = subprocess.run(["gio", "info", "-a", "standard::content-type", path],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("standard::content-type: application/x-desktop", info)
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))


class Installer(InstallerCase):
    def test_fresh_install_shows_its_seven_lines_in_order(self):
        out = self.install()
        copies, desktop = copy_lines(self.user)
        self.assertEqual(out, MKDIR + "".join(line + COPIED for line in copies) +
                         desktop + COPIED + PAUSE)
        self.assertTrue(os.access(os.path.join(self.box.install_dir, "Pixshrink.exe"), os.X_OK))
        self.assert_installed()

    def test_installed_pixshrink_resizes_with_the_installed_tools(self):
        self.install()
        image = os.path.join(self.box.work, "photo.png")
        make_image(image, "1000x500", "xc:orange")
        result = self.box.run(os.path.join(self.box.install_dir, "Pixshrink.exe"), [image])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(dimensions(os.path.join(self.box.work, "photo_800.jpg")), "JPEG 800x400")

    def test_the_desktop_that_user_dirs_names(self):
        german = os.path.join(self.box.home, "Schreibtisch")
        os.makedirs(german)
        config = os.path.join(self.box.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        out = self.install()
        _, desktop = copy_lines(self.user)
        self.assertTrue(out.endswith(desktop + COPIED + PAUSE), out)
        self.assert_launcher(os.path.join(german, LAUNCHER))
        self.assertEqual(os.listdir(self.desktop), [])

    def test_second_install_reports_the_folder_and_replaces_the_files(self):
        self.install()
        with open(os.path.join(self.box.install_dir, "convert.exe"), "wb") as f:
            f.write(b"stale")
        out = self.install()
        self.assertTrue(out.startswith(
            "A subdirectory or file C:\\Program files\\Pixshrink already exists.\n" + MKDIR +
            'copy "convert.exe"'), out)
        self.assertEqual(out.count(COPIED), 6)
        self.assert_installed()

    def test_faults_on_the_way_stop_nothing_and_end_with_status_1(self):
        os.remove(os.path.join(self.shipped, "mogrify.exe"))
        shutil.rmtree(self.desktop)
        out = self.install(status=1)
        copies, desktop = copy_lines(self.user)
        self.assertEqual(out, MKDIR + copies[0] + COPIED + copies[1] + COPIED + copies[2] +
                         "The system cannot find the file specified.\n" + NOT_COPIED +
                         copies[3] + COPIED + copies[4] + COPIED +
                         desktop + "The system cannot find the path specified.\n" + NOT_COPIED +
                         "Pixshrink is not installed completely: 2 steps failed (see above).\n" +
                         PAUSE)
        self.assertFalse(os.path.exists(os.path.join(self.box.install_dir, "mogrify.exe")))

    def test_nothing_installed_ends_with_status_1(self):
        # An install folder that cannot be made: a file where it belongs.
        os.makedirs(os.path.dirname(self.box.install_dir), exist_ok=True)
        with open(self.box.install_dir, "w") as f:
            f.write("in the way\n")
        out = self.install(status=1)
        self.assertEqual(out.count(NOT_COPIED), 5, out)
        self.assertIn("Pixshrink is not installed completely: 5 steps failed (see above).\n", out)
        self.assert_launcher(os.path.join(self.desktop, LAUNCHER))

    def test_user_names_that_name_no_desktop(self):
        cases = [  # USERNAME as the environment holds it, the name the installer uses
            ("", ""),
            ("John Doe", "John"),
            ("a=b", "a=b"),
        ]
        for value, name in cases:
            with self.subTest(value=value):
                out = self.install(status=1, USERNAME=value)
                _, desktop = copy_lines(name)
                self.assertTrue(out.endswith(
                    desktop + "The system cannot find the path specified.\n" + NOT_COPIED +
                    "Pixshrink is not installed completely: 1 step failed (see above).\n" +
                    PAUSE), out)
                self.assertEqual(os.listdir(self.desktop), [])
                self.assertEqual(sorted(os.listdir(self.shipped)), sorted(os.listdir(DIST)),
                                 "no stray file from an unmapped path")

    def test_a_user_txt_of_the_users_is_kept(self):
        """The user name is asked in a folder of the installer's own: a user.txt
        of the user's in the shipped folder (a file or a folder) stays as it was."""
        for kind in ("file", "folder"):
            with self.subTest(kind=kind):
                user_txt = os.path.join(self.shipped, "user.txt")
                if kind == "file":
                    with open(user_txt, "w") as f:
                        f.write("my notes, keep me\n")
                else:
                    os.makedirs(user_txt)
                out = self.install()
                _, desktop = copy_lines(self.user)
                self.assertTrue(out.endswith(desktop + COPIED + PAUSE), out)
                self.assert_launcher(os.path.join(self.desktop, LAUNCHER))
                if kind == "file":
                    with open(user_txt) as f:
                        self.assertEqual(f.read(), "my notes, keep me\n")
                    os.remove(user_txt)
                else:
                    self.assertEqual(os.listdir(user_txt), [])
                    os.rmdir(user_txt)
                self.assertEqual(sorted(os.listdir(self.shipped)), sorted(os.listdir(DIST)))


class Shortcuts(unittest.TestCase):
    def test_windows_shell_link_reads_back_in_lnkinfo(self):
        self.assertTrue(os.path.exists(WINDOWS_SHORTCUT), WINDOWS_SHORTCUT)
        out = subprocess.run(["lnkinfo", WINDOWS_SHORTCUT], capture_output=True, text=True,
                             check=True).stdout
        # lnkinfo 20240423 (Debian 13) prints each backslash of a path twice.
        out = out.replace("\\\\", "\\")
        self.assertRegex(out, r"Local path\s*: C:\\PROGRA~1\\PIXSHR~1\\Pixshrink\.exe\n")
        self.assertRegex(out, r"Working directory\s*: C:\\PROGRA~1\\PIXSHR~1\\\n")
        self.assertRegex(out, r"Drive type\s*: Fixed")

    def test_desktop_entry_is_valid(self):
        with tempfile.TemporaryDirectory() as folder:
            entry = os.path.join(folder, "pixshrink.desktop")
            shutil.copy(os.path.join(DIST, "Shortcut to Pixshrink.exe.lnk"), entry)
            result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                    text=True)
            self.assertEqual((result.returncode, result.stdout), (0, ""))


class DesktopLaunch(InstallerCase):
    """Dropping files on the installed shortcut, as a desktop launches it."""

    def test_files_dropped_on_the_shortcut_are_resized(self):
        self.install()
        # The launcher opens a terminal for the entry; this one runs the command in place.
        bin_dir = os.path.join(self.box.root, "bin")
        os.makedirs(bin_dir)
        terminal = os.path.join(bin_dir, "xterm")
        with open(terminal, "w") as f:
            f.write('#!/bin/sh\nwhile [ "$1" != -e ]; do shift; done\nshift\nexec "$@"\n')
        os.chmod(terminal, 0o755)
        names = ["a b $(touch pwned);x.png", "plain.png"]
        for name in names:
            make_image(os.path.join(self.box.work, name), "1200x300", "xc:teal")
        entry = os.path.join(self.desktop, LAUNCHER)
        env = self.box.env()
        env["PATH"] = bin_dir + os.pathsep + env["PATH"]
        subprocess.run(["gio", "launch", entry] + [os.path.join(self.box.work, n) for n in names],
                       env=env, check=True, timeout=30, capture_output=True)
        outputs = [os.path.join(self.box.work, n[:-4] + "_800.jpg") for n in names]
        deadline = time.monotonic() + 30
        while not all(os.path.exists(o) for o in outputs) and time.monotonic() < deadline:
            time.sleep(0.2)
        time.sleep(0.5)  # let the last write finish
        for output in outputs:
            self.assertEqual(dimensions(output), "JPEG 800x200", output)
        self.assertFalse(os.path.exists(os.path.join(self.box.work, "pwned")))


if __name__ == "__main__":
    unittest.main()
