"""A real desktop under Xvfb: PCManFM's desktop shows the installed shortcut
as the launcher "Pixshrink", and a file dragged onto it from a file-manager
window starts Pixshrink in a terminal. Screenshots are kept as artefacts."""
import os
import shutil
import subprocess
import unittest

from harness import DIST, PIXSHRINK, E2ETestCase, VirtualScreen, dimensions, make_image, wait_for

# Where PCManFM puts things on a 1024x768 screen: the first desktop icon,
# and the first item of a file-manager window moved to FOLDER_WINDOW.
DESKTOP_ICON = (60, 40)
FOLDER_WINDOW = (300, 200)
FIRST_ITEM = (FOLDER_WINDOW[0] + 205, FOLDER_WINDOW[1] + 100)


def children(pid):
    """Processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat[stat.rfind(")") + 2:].split()[1]) == pid:
                found.append(int(entry))
    return found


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

    def lit_pixels(self, x, y, width, height):
        """The share of non-black in a part of the screen (0 on an empty desktop)."""
        shot = subprocess.run(["import", "-display", self.screen.display, "-window", "root",
                               "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                               "-format", "%[fx:mean]", "info:"],
                              capture_output=True, text=True, check=True).stdout
        return float(shot)


class DropOnTheDesktopShortcut(DesktopCase):
    def setUp(self):
        super().setUp()
        shutil.rmtree(self.box.install_dir)  # a fresh account
        config = os.path.join(self.box.home, ".config")
        os.makedirs(os.path.join(config, "libfm"))
        # A desktop named as on a German system, which the desktop also reads.
        self.desktop = os.path.join(self.box.home, "Schreibtisch")
        os.makedirs(self.desktop)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        # The user's choice of terminal, kept open so that it shows what ran.
        with open(os.path.join(config, "libfm", "libfm.conf"), "w") as f:
            f.write("[config]\nterminal=xterm -hold -e %s\n")

        shipped = os.path.join(self.box.root, "shipped")
        shutil.copytree(DIST, shipped)
        subprocess.run([os.path.join(shipped, "installer")], cwd=shipped, env=self.box.env(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                       timeout=60)
        self.assertEqual(os.listdir(self.desktop), ["Pixshrink.exe.desktop"])

    def test_a_file_dragged_onto_the_launcher_is_resized_in_a_terminal(self):
        name = "beach $(touch pwned) 'x'.png"
        make_image(self.box.path(name), "1600x400", "gradient:gold-teal")
        self.start(["pcmanfm", "--desktop"])
        wait_for(lambda: self.lit_pixels(10, 0, 100, 80) > 0.05, "the desktop's first icon")
        print("\nlauncher on the desktop:", self.screen.screenshot("desktop-launcher.png"))

        self.start(["pcmanfm", self.box.work])
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^work$")[0]
        self.xdotool("windowmove", "--sync", window, *map(str, FOLDER_WINDOW))
        wait_for(lambda: self.lit_pixels(FIRST_ITEM[0] - 20, FIRST_ITEM[1] - 10, 40, 20) > 0.05,
                 "the image in the file-manager window")

        # Press on the file, move onto the launcher in steps as a hand would, let go.
        moves = [FIRST_ITEM, (FIRST_ITEM[0] + 20, FIRST_ITEM[1]), (400, 200), (200, 100),
                 (DESKTOP_ICON[0] + 20, DESKTOP_ICON[1] + 10), DESKTOP_ICON]
        steps = ["mousemove", *map(str, FIRST_ITEM), "sleep", "0.3", "mousedown", "1"]
        for x, y in moves:
            steps += ["sleep", "0.2", "mousemove", str(x), str(y)]
        self.xdotool(*steps, "sleep", "0.3", "mouseup", "1")

        terminal = self.xdotool("search", "--sync", "--class", "xterm")[0]
        terminal_pid = int(self.xdotool("getwindowpid", terminal)[0])
        self.addCleanup(os.kill, terminal_pid, 15)
        # The shortcut's own command, in the terminal, with the file as one word.
        started = command_line(terminal_pid)
        self.assertEqual(started[:3], ["xterm", "-hold", "-e"], started)
        self.assertTrue(started[4].endswith("/.local/share/pixshrink/Pixshrink.exe"), started)
        self.assertEqual(started[5:], [self.box.path(name)])
        wait_for(lambda: not children(terminal_pid), "Pixshrink to finish in the terminal")
        print("after the drop:", self.screen.screenshot("desktop-drop.png"))

        self.assertEqual(dimensions(self.box.path("beach $(touch pwned) 'x'_800.jpg")),
                         "JPEG 800x200")
        self.assertFalse(os.path.exists(self.box.path("pwned")))


class OpenWith(DesktopCase):
    """The applications-menu entry, launched by GLib as file managers do for
    "Open with", in a real terminal."""

    def test_open_with_pixshrink_resizes_the_chosen_images(self):
        applications = os.path.join(self.box.home, ".local", "share", "applications")
        os.makedirs(applications)
        entry = os.path.join(applications, "pixshrink.desktop")
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "dist", "pixshrink.desktop"),
                    entry)
        bin_dir = os.path.join(self.box.root, "bin")  # the command that the package installs
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(PIXSHRINK), os.path.join(bin_dir, "pixshrink"))
        self.env["PATH"] = bin_dir + os.pathsep + self.env["PATH"]
        names = ["one.png", "two; rm -rf x.png"]
        for name in names:
            make_image(self.box.path(name), "1000x1000", "xc:navy")

        launch = subprocess.run(["strace", "-f", "-qq", "-s", "4096", "-e", "trace=execve", "-e", "signal=none",
                                 "gio", "launch", entry] + [self.box.path(n) for n in names],
                                env=self.env, timeout=120, capture_output=True, text=True)
        self.assertEqual(launch.returncode, 0, launch.stderr)
        # The programs started, in order: a terminal, and in it Pixshrink, no shell between.
        started = [line for line in launch.stderr.splitlines()
                   if "execve(" in line and "= 0" in line and "/gio\"" not in line]
        self.assertIn('xterm", "-e", "pixshrink", "%s", "%s"]' %
                      tuple(self.box.path(n) for n in names), started[0])
        self.assertTrue(all("/bin/sh" not in line and "bash" not in line for line in started),
                        started)
        for name in names:
            self.assertEqual(dimensions(self.box.path(name[:-4] + "_800.jpg")), "JPEG 800x800")


if __name__ == "__main__":
    unittest.main()
