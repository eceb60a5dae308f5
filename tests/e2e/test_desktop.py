"""A real desktop under Xvfb: PCManFM's desktop shows the installed shortcut
(or the one that `pixshrink --desktop-launcher` writes) as the launcher
"Pixshrink", and a file dragged onto it from a file-manager window starts
Pixshrink in a terminal that closes when Pixshrink ends, as terminals do. A
failure keeps it open until a key is pressed. Screenshots are kept as
artefacts."""
import os
import shutil
import subprocess
import time
import unittest

from harness import DIST, PIXSHRINK, E2ETestCase, VirtualScreen, dimensions, make_image, wait_for

# Where PCManFM puts things on a 1024x768 screen: the first desktop icon,
# and the first item of a file-manager window moved to FOLDER_WINDOW.
DESKTOP_ICON = (60, 40)
FOLDER_WINDOW = (300, 200)
FIRST_ITEM = (FOLDER_WINDOW[0] + 205, FOLDER_WINDOW[1] + 100)


def command_line(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return [os.fsdecode(word) for word in f.read().split(b"\0")[:-1]]


class DesktopCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.screen = VirtualScreen(self)
        self.env = dict(self.box.env(), DISPLAY=self.screen.display)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"):
            self.env.pop(name, None)

    def start(self, args):
        process = subprocess.Popen(args, env=self.env, cwd=self.box.work, start_new_session=True,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait, 30)
        self.addCleanup(process.terminate)
        return process

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout.split()

    def windows(self, *criteria):
        """The windows `xdotool search` finds now; none when a window it
        looks at goes away meanwhile (it then ends with an error)."""
        found = subprocess.run(["xdotool", "search", *criteria],
                               env=self.env, capture_output=True, text=True, timeout=60)
        return found.stdout.split()

    def window_named(self, name):
        """The visible windows whose title is exactly `name`."""
        return self.windows("--onlyvisible", "--name", "^%s$" % name)

    def first_window(self, *criteria):
        """Waits for a window that `criteria` find, and returns it. Polled
        rather than --sync, which gives up when windows come and go."""
        wait_for(lambda: self.windows(*criteria), "a window: " + " ".join(criteria))
        return self.windows(*criteria)[0]

    def press_key_in(self, window, key):
        """A real key press (XTEST) into the window, given the keyboard as a
        window manager would."""
        self.xdotool("windowfocus", "--sync", window, "sleep", "0.3", "key", key)

    def lit_pixels(self, x, y, width, height):
        """The share of non-black in a part of the screen (0 on an empty desktop)."""
        shot = subprocess.run(["import", "-display", self.screen.display, "-window", "root",
                               "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                               "-format", "%[fx:mean]", "info:"],
                              capture_output=True, text=True, check=True).stdout
        return float(shot)


class DropOnTheDesktopLauncher(DesktopCase):
    def setUp(self):
        super().setUp()
        shutil.rmtree(self.box.install_dir)  # a fresh account
        config = os.path.join(self.box.home, ".config")
        os.makedirs(os.path.join(config, "libfm"))
        self.libfm_conf = os.path.join(config, "libfm", "libfm.conf")
        # A desktop named as on a German system, which the desktop also reads.
        self.desktop = os.path.join(self.box.home, "Schreibtisch")
        os.makedirs(self.desktop)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        self.use_terminal("xterm -e %s")

    def use_terminal(self, command):
        """The user's choice of terminal: xterm, which closes when its program ends."""
        with open(self.libfm_conf, "w") as f:
            f.write("[config]\nterminal=%s\n" % command)

    def install(self):
        shipped = os.path.join(self.box.root, "shipped")
        shutil.copytree(DIST, shipped)
        subprocess.run([os.path.join(shipped, "installer")], cwd=shipped, env=self.box.env(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                       timeout=60)
        self.assertEqual(os.listdir(self.desktop), ["Pixshrink.exe.desktop"])

    def drag_the_only_item_onto_the_launcher(self, screenshot):
        """Drags the one item of the work folder from a file-manager window
        onto the desktop's launcher, shown first in `screenshot`."""
        self.start(["pcmanfm", "--desktop"])
        wait_for(lambda: self.lit_pixels(10, 0, 100, 80) > 0.05, "the desktop's first icon")
        time.sleep(1)  # the icon itself comes after the label
        print("\nlauncher on the desktop:", self.screen.screenshot(screenshot))
        self.start(["pcmanfm", self.box.work])
        window = self.first_window("--onlyvisible", "--name", "^work$")
        self.xdotool("windowmove", "--sync", window, *map(str, FOLDER_WINDOW))
        wait_for(lambda: self.lit_pixels(FIRST_ITEM[0] - 20, FIRST_ITEM[1] - 10, 40, 20) > 0.05,
                 "the item in the file-manager window")
        # Press on the item, move onto the launcher in steps as a hand would, let go.
        moves = [FIRST_ITEM, (FIRST_ITEM[0] + 20, FIRST_ITEM[1]), (400, 200), (200, 100),
                 (DESKTOP_ICON[0] + 20, DESKTOP_ICON[1] + 10), DESKTOP_ICON]
        steps = ["mousemove", *map(str, FIRST_ITEM), "sleep", "0.3", "mousedown", "1"]
        for x, y in moves:
            steps += ["sleep", "0.2", "mousemove", str(x), str(y)]
        self.xdotool(*steps, "sleep", "0.3", "mouseup", "1")

    def drop_the_only_item_on_the_launcher(self, screenshot):
        """As drag_the_only_item_onto_the_launcher; returns the terminal's
        window and process, which are still there."""
        self.drag_the_only_item_onto_the_launcher(screenshot)
        terminal = self.first_window("--class", "xterm")
        terminal_pid = int(self.xdotool("getwindowpid", terminal)[0])
        self.addCleanup(subprocess.run, ["kill", str(terminal_pid)], stderr=subprocess.DEVNULL)
        return terminal, terminal_pid

    def test_good_files_dropped_on_the_installed_launcher_close_their_terminal(self):
        self.install()
        # The terminal closes too fast to be looked at: the programs it
        # starts are traced instead.
        trace = os.path.join(self.box.root, "trace")
        self.use_terminal("strace -f -qq -s 4096 -e trace=execve -e signal=none -o %s "
                          "xterm -e %%s" % trace)
        # LeakSanitizer cannot work under strace (a sanitized build's check).
        self.env["ASAN_OPTIONS"] = self.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        name = "beach $(touch pwned) 'x'.png"
        make_image(self.box.path(name), "1600x400", "gradient:gold-teal")
        self.drag_the_only_item_onto_the_launcher("desktop-launcher.png")
        copy = self.box.path("beach $(touch pwned) 'x'_800.jpg")
        wait_for(lambda: os.path.exists(copy), "the copy")
        # Every copy made: the terminal goes away by itself.
        try:
            wait_for(lambda: not self.window_named("Pixshrink") and
                     not subprocess.run(["pgrep", "-f", trace], capture_output=True).stdout,
                     "the terminal to close by itself")
        finally:
            print("\nafter a good drop:", self.screen.screenshot("desktop-drop.png"))
        self.assertEqual(dimensions(copy), "JPEG 800x200")
        self.assertFalse(os.path.exists(self.box.path("pwned")))
        # The shortcut's own command, in the terminal, with the file as one word,
        # and no shell anywhere.
        with open(trace) as f:
            started = [line for line in f if "execve(" in line and "= 0" in line]
        self.assertIn('"xterm", "-e", "env", "-SPIXSHRINK_STARTED_FROM=desktop ${HOME}/.local/'
                      'share/pixshrink/Pixshrink.exe", "%s"]' % self.box.path(name), started[0])
        self.assertIn('/.local/share/pixshrink/Pixshrink.exe", "%s"]' % self.box.path(name),
                      "".join(started))
        self.assertTrue(all("/bin/sh" not in line and "bash" not in line for line in started),
                        started)

    def test_a_failure_keeps_the_terminal_of_the_package_launcher_until_a_key(self):
        # The package's layout; its user asks for the launcher with one command.
        usr = os.path.join(self.box.root, "usr")
        shutil.copytree(DIST, os.path.join(usr, "lib", "pixshrink"))
        os.makedirs(os.path.join(usr, "bin"))
        os.symlink("../lib/pixshrink/Pixshrink.exe", os.path.join(usr, "bin", "pixshrink"))
        placed = subprocess.run([os.path.join(usr, "bin", "pixshrink"), "--desktop-launcher"],
                                env=self.box.env(), capture_output=True, text=True, timeout=60)
        self.assertEqual(placed.returncode, 0, placed.stdout + placed.stderr)
        self.assertEqual(os.listdir(self.desktop), ["Pixshrink.exe.desktop"])

        folder = self.box.path("Holiday")
        os.makedirs(folder)
        make_image(os.path.join(folder, "sea.png"), "1200x900", "gradient:navy-skyblue")
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("what we saw\n")
        terminal, terminal_pid = self.drop_the_only_item_on_the_launcher(
            "desktop-package-launcher.png")
        self.assertEqual(command_line(terminal_pid)[1:6],
                         ["-e", "env", "PIXSHRINK_STARTED_FROM=desktop",
                          os.path.join(usr, "lib", "pixshrink", "Pixshrink.exe"), folder])
        wait_for(lambda: os.path.exists(os.path.join(folder, "resized", "sea.jpg")),
                 "the copy of the good photo")
        time.sleep(3)  # long after Pixshrink's last line, the window is still there
        self.assertEqual(self.window_named("Pixshrink"), [terminal])
        self.assertTrue(os.path.exists("/proc/%d" % terminal_pid))
        print("\nheld after a failure:", self.screen.screenshot("desktop-drop-held.png"))

        self.press_key_in(terminal, "space")
        wait_for(lambda: not os.path.exists("/proc/%d" % terminal_pid),
                 "the terminal to close after a key")
        self.assertEqual(self.window_named("Pixshrink"), [])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "resized"))), ["sea.jpg"])


class DesktopLauncherCommand(E2ETestCase):
    """`pixshrink --desktop-launcher` where the package is laid out, and where
    Pixshrink has only the user's install folder."""

    def package_layout(self):
        usr = os.path.join(self.box.root, "usr")
        shutil.copytree(DIST, os.path.join(usr, "lib", "pixshrink"))
        os.makedirs(os.path.join(usr, "share", "pixshrink"))
        shutil.copy2(os.path.join(os.path.dirname(__file__), "..", "..", "dist", "file-managers",
                                  "Resize with Pixshrink"), os.path.join(usr, "share", "pixshrink"))
        return os.path.join(usr, "lib", "pixshrink", "Pixshrink.exe")

    def place(self, program):
        result = self.box.run(program, ["--desktop-launcher"])
        return result.returncode, result.stdout.decode().splitlines()

    def launcher(self):
        path = os.path.join(self.box.home, "Desktop", "Pixshrink.exe.desktop")
        check = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, ""))
        with open(path) as f:
            return path, f.read()

    def test_links_the_scripts_again_but_never_over_a_file_of_the_users(self):
        program = self.package_layout()
        script = os.path.realpath(os.path.join(self.box.root, "usr", "share", "pixshrink",
                                               "Resize with Pixshrink"))
        nautilus = os.path.join(self.box.home, ".local", "share", "nautilus", "scripts",
                                "Resize with Pixshrink")
        caja = os.path.join(self.box.home, ".config", "caja", "scripts", "Resize with Pixshrink")
        for _ in range(2):  # a second run replaces what the first made
            status, lines = self.place(program)
            path, entry = self.launcher()
            self.assertEqual((status, lines), (0, ["Desktop launcher: " + path,
                                                   "Nautilus: " + nautilus, "Caja: " + caja]))
            self.assertIn("\nIcon=%s\n" % os.path.join(os.path.dirname(program), "pixshrink.svg"),
                          entry)
            self.assertEqual([os.readlink(nautilus), os.readlink(caja)], [script, script])
        os.remove(caja)
        with open(caja, "w") as f:
            f.write("#!/bin/sh\n# the user's own\n")
        status, lines = self.place(program)
        self.assertEqual(status, 1)
        self.assertEqual(lines[-1], "Caja: %s is a file of yours; left as it is" % caja)
        with open(caja) as f:
            self.assertEqual(f.read(), "#!/bin/sh\n# the user's own\n")

    def test_links_the_script_for_sharing_beside_the_first_and_removes_both(self):
        program = self.package_layout()
        share = os.path.join(self.box.root, "usr", "share", "pixshrink")
        shutil.copy2(os.path.join(os.path.dirname(__file__), "..", "..", "dist", "file-managers",
                                  "Resize with Pixshrink for sharing"), share)
        folders = [("Nautilus", os.path.join(self.box.home, ".local", "share", "nautilus",
                                             "scripts")),
                   ("Caja", os.path.join(self.box.home, ".config", "caja", "scripts"))]
        links = [(what, os.path.join(folder, name))
                 for name in ("Resize with Pixshrink", "Resize with Pixshrink for sharing")
                 for what, folder in folders]
        status, lines = self.place(program)
        path, _ = self.launcher()
        self.assertEqual((status, lines), (0, ["Desktop launcher: " + path] +
                                           ["%s: %s" % link for link in links]))
        for _, link in links:
            self.assertEqual(os.readlink(link),
                             os.path.realpath(os.path.join(share, os.path.basename(link))))
        result = self.box.run(program, ["--desktop-launcher", "--remove"])
        self.assertEqual((result.returncode, result.stdout.decode().splitlines()),
                         (0, ["Desktop launcher removed: " + path] +
                          ["%s script removed: %s" % link for link in links]))
        for _, link in links:
            self.assertFalse(os.path.lexists(link))

    def test_without_the_package_only_the_launcher_and_the_themes_icon(self):
        for name in ("Pixshrink.exe", "Shortcut to Pixshrink.exe.lnk", "convert.exe",
                     "mogrify.exe"):
            shutil.copy2(os.path.join(DIST, name), self.box.install_dir)
        program = os.path.join(self.box.install_dir, "Pixshrink.exe")
        status, lines = self.place(program)
        path, entry = self.launcher()
        self.assertEqual((status, lines), (0, ["Desktop launcher: " + path]))
        self.assertIn("\nIcon=pixshrink\n", entry)
        self.assertIn('\nExec=env PIXSHRINK_STARTED_FROM=desktop "%s" %%F\n' % program, entry)
        self.assertFalse(os.path.exists(os.path.join(self.box.home, ".config", "caja")))


    @unittest.skipUnless(os.geteuid() == 0, "mounts a read-only home: root only")
    def test_a_desktop_that_cannot_be_made_says_why(self):
        for name in ("Pixshrink.exe", "Shortcut to Pixshrink.exe.lnk"):
            shutil.copy2(os.path.join(DIST, name), self.box.install_dir)
        home = os.path.join(self.box.root, "locked-home")
        os.makedirs(home)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", home], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", home])
        result = subprocess.run([os.path.join(self.box.install_dir, "Pixshrink.exe"),
                                 "--desktop-launcher"], env=dict(self.box.env(), HOME=home),
                                capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout.decode()), (1, (
            "Desktop launcher: %s/Desktop/Pixshrink.exe.desktop not written (Read-only file "
            "system)\n" % home)))


class MenuEntryInATerminal(DesktopCase):
    """The applications-menu entry, launched by GLib as menus do, opens the
    settings menu in a real terminal titled Pixshrink."""

    def test_the_menu_entry_shows_the_settings_menu_until_quit(self):
        applications = os.path.join(self.box.home, ".local", "share", "applications")
        os.makedirs(applications)
        entry = os.path.join(applications, "pixshrink.desktop")
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "dist", "pixshrink.desktop"),
                    entry)
        bin_dir = os.path.join(self.box.root, "bin")  # the command that the package installs
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(PIXSHRINK), os.path.join(bin_dir, "pixshrink"))
        self.env["PATH"] = bin_dir + os.pathsep + self.env["PATH"]

        launch = subprocess.Popen(["strace", "-f", "-qq", "-s", "4096", "-e", "trace=execve",
                                   "-e", "signal=none", "-o", os.path.join(self.box.root, "trace"),
                                   "gio", "launch", entry], env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(launch.wait, 30)
        wait_for(lambda: self.window_named("Pixshrink"), "a terminal titled Pixshrink")
        [window] = self.window_named("Pixshrink")
        time.sleep(1)
        print("\nthe menu entry:", self.screen.screenshot("menu-entry.png"))
        self.press_key_in(window, "4")
        wait_for(lambda: not self.window_named("Pixshrink"), "the menu to end and its terminal to close")
        self.assertEqual(launch.wait(60), 0)
        # The programs started, in order: a terminal, and in it Pixshrink, no shell between.
        with open(os.path.join(self.box.root, "trace")) as f:
            # GLib's own starter (gio-launch-desktop, GLib 2.84 on) runs no shell either.
            started = [line for line in f if "execve(" in line and "= 0" in line
                       and "/gio\"" not in line and "/gio-launch-desktop\"" not in line]
        self.assertRegex(started[0], r'(xterm|x-terminal-emulator)", "-e", "env", '
                                     r'"PIXSHRINK_STARTED_FROM=desktop", "pixshrink"\]')
        self.assertTrue(all("/bin/sh" not in line and "bash" not in line for line in started),
                        started)


if __name__ == "__main__":
    unittest.main()
