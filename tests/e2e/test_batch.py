"""Batch mode of the built Pixshrink.exe, with stand-in tools that record their calls."""
import os
import shutil
import unittest

from harness import PIXSHRINK, E2ETestCase, file_call, folder_call, latin1, make_image


class FileItems(E2ETestCase):
    def test_each_file_item_is_announced_and_converted_beside_itself(self):
        self.box.install_recorders()
        absolute = self.box.path("x.png")
        cases = [  # item as dropped, output that convert.exe must be given
            ("a.b.jpg", "a.b_800.jpg"),
            ("photo", "photo_800.jpg"),
            ("my.pics/a.jpg", "my.pics/a_800.jpg"),
            ("./a.jpg", "./a_800.jpg"),
            (".hidden", ".hidden_800.jpg"),
            ("My Pictures/a.jpg", "My Pictures/a_800.jpg"),
            (absolute, self.box.path("x_800.jpg")),
            ("C:\\pics\\a.b.jpg", "C:\\pics\\a.b_800.jpg"),
            ("C:\\my.pics\\a.jpg", "C:\\my.pics\\a_800.jpg"),
            ("missing.jpg", "missing_800.jpg"),  # names nothing: still a file item
            ("", "_800.jpg"),
        ]
        result = self.box.pixshrink(*[item for item, _ in cases], merged=True)

        self.assertEqual(result.returncode, 0)
        expected = "".join("converting: %s\n[convert.exe ran]\n" % item for item, _ in cases)
        self.assertEqual(result.stdout.decode(), expected)
        calls = self.box.calls()
        self.assertEqual([c["tool"] for c in calls], ["convert.exe"] * len(cases))
        for (item, output), call in zip(cases, calls):
            self.assertEqual(call["args"], file_call(item, output), item)
            self.assertEqual(call["cwd"], self.box.work, item)

    def test_outputs_of_two_files_with_one_stem_differ(self):
        self.box.install_recorders()
        self.box.pixshrink("a.1.jpg", "a.2.jpg")
        outputs = [c["args"][-1] for c in self.box.calls()]
        self.assertEqual(outputs, ["a.1_800.jpg", "a.2_800.jpg"])


class FolderItems(E2ETestCase):
    def test_folder_gets_its_subfolder_and_mogrify_runs_inside_it(self):
        self.box.install_recorders()
        source = self.box.make_file("pics", "a.png", data=b"source bytes")
        result = self.box.pixshrink("pics", merged=True)

        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode(), "converting: pics\n[mogrify.exe ran]\n")
        self.assertEqual(self.box.calls(), [
            {"tool": "mogrify.exe", "args": folder_call(), "cwd": self.box.path("pics")}])
        self.assertTrue(os.path.isdir(self.box.path("pics", "resized")))
        with open(source, "rb") as f:
            self.assertEqual(f.read(), b"source bytes")

    def test_same_folder_twice_reports_the_existing_subfolder_and_runs_again(self):
        self.box.install_recorders()
        os.makedirs(self.box.path("pics"))
        result = self.box.pixshrink("pics", "pics", merged=True)
        self.assertEqual(result.stdout.decode(),
                         "converting: pics\n[mogrify.exe ran]\n"
                         "converting: pics\n"
                         "A subdirectory or file resized already exists.\n"
                         "[mogrify.exe ran]\n")
        self.assertEqual(len(self.box.calls()), 2)

    def test_relative_items_after_a_folder_mean_what_was_typed(self):
        self.box.install_recorders()
        for folder in ("dirA", "dirB", os.path.join("dirA", "dirB")):
            os.makedirs(self.box.path(folder))
        result = self.box.pixshrink("dirA", "dirB", "c.jpg", self.box.path("dirA"), merged=True)

        self.assertEqual(result.returncode, 0)
        calls = self.box.calls()
        self.assertEqual([(c["tool"], c["cwd"]) for c in calls], [
            ("mogrify.exe", self.box.path("dirA")),
            ("mogrify.exe", self.box.path("dirB")),
            ("convert.exe", self.box.work),
            ("mogrify.exe", self.box.path("dirA")),
        ])
        self.assertEqual(calls[2]["args"], file_call("c.jpg", "c_800.jpg"))
        self.assertFalse(os.path.exists(self.box.path("dirA", "dirB", "resized")))

    def test_folder_that_cannot_be_entered_is_tried_as_a_file(self):
        if os.geteuid() == 0:
            self.skipTest("root enters every folder")
        self.box.install_recorders()
        os.makedirs(self.box.path("locked"))
        os.chmod(self.box.path("locked"), 0)
        self.addCleanup(os.chmod, self.box.path("locked"), 0o755)
        self.box.pixshrink("locked")
        self.assertEqual(self.box.calls()[0]["args"], file_call("locked", "locked_800.jpg"))


class MissingTools(E2ETestCase):
    def test_missing_tools_are_said_once_and_nothing_is_made(self):
        # Tools are looked for beside the program too: this one has none there.
        alone = os.path.join(self.box.root, "alone")
        os.makedirs(alone)
        shutil.copy2(PIXSHRINK, alone)
        os.makedirs(self.box.path("pics"))
        result = self.box.run(os.path.join(alone, "Pixshrink.exe"), ["a.jpg", "pics"],
                              merged=True)
        self.assertEqual(result.returncode, 1)  # nothing could make a copy
        self.assertEqual(result.stdout.decode(), (
            "Pixshrink is not installed completely: its convert.exe is neither in %s/ nor in "
            "%s/; no copies made. Please install Pixshrink again (its package, or scripts/run "
            "in its source folder), then drop the items again.\n" % (self.box.install_dir, alone)))
        self.assertEqual(os.listdir(self.box.path("pics")), [])


class ExitStatus(E2ETestCase):
    """With the real adapter: 1 when any dropped file or folder entry got no
    copy, 0 when every copy was made; and the options, alone."""

    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        make_image(self.box.path("good.png"), "1000x500")
        for folder in ("album", "mixed"):
            os.makedirs(self.box.path(folder))
        make_image(self.box.path("album", "a.png"), "300x600")
        make_image(self.box.path("mixed", "b.png"), "300x600")
        self.box.make_file("mixed", "notes.txt", data=b"shopping list\n")
        self.box.make_file("broken.jpg", data=b"\xff\xd8\xff\xe0 cut off")

    def test_status_tells_whether_every_copy_was_made(self):
        cases = [  # items, exit status
            (["good.png"], 0),
            (["album"], 0),
            (["good.png", "album", "album"], 0),  # the second mkdir fails: no copy is missing
            (["missing.jpg"], 1),
            (["broken.jpg"], 1),
            (["good.png", "missing.jpg", "album"], 1),
            (["mixed"], 1),  # notes.txt in it got no copy
            (["mixed", "good.png"], 1),
            (["./--help", "good.png"], 1),  # a file named so, that is not there
        ]
        for items, status in cases:
            with self.subTest(items=items):
                result = self.box.pixshrink(*items)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertEqual(result.stdout.decode().count("converting: "), len(items))
                self.assertNotIn(b"Press any key", result.stdout)  # never held from a script

    def test_help_and_version_alone_answer_and_make_nothing(self):
        before = sorted(os.listdir(self.box.work))
        cases = [  # argument, what the output starts with, and holds
            ("--help", "Usage: Pixshrink.exe [IMAGE-OR-FOLDER]...\n",
             ["\nSettings: " + self.box.preferences_path() + "\n", "\nExit status: 0 "]),
            ("--version", "Pixshrink 1.0.0\n", []),
        ]
        for argument, start, held in cases:
            with self.subTest(argument=argument):
                result = self.box.pixshrink(argument)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                out = result.stdout.decode()
                self.assertTrue(out.startswith(start), out)
                for text in held:
                    self.assertIn(text, out)
                self.assertNotIn("converting", out)
        self.assertEqual(sorted(os.listdir(self.box.work)), before)


class HostileNames(E2ETestCase):
    PLAIN = [
        b"sp ace.png", b'quo"te.png', b'""', b"$(touch pwned).png", b"`touch pwned`.png",
        b"semi;touch pwned.png", b"amp&touch pwned.png", b"pi|pe.png", b"star*.png",
        b"a>pwned.png", b"^caret!.png", b"tab\there.png", b"new\nline.png", b"pic[1].png",
        b"\xff\xfe not utf-8.png", b"C:\\PROGRA~1\\x.png", b"~tilde.png",
    ]
    # Names that ImageMagick would read as something else: what it is given instead.
    MISREAD = [
        (b"-resize.png", b"./-resize.png", b"./-resize_800.jpg"),
        (b"@list.png", b"./@list.png", b"./@list_800.jpg"),
        (b"jpg:photo.png", b"./jpg:photo.png", b"./jpg:photo_800.jpg"),
        (b"%PATH%%d.png", b"%PATH%%d.png", b"%%PATH%%%%d_800.jpg"),
    ]

    def test_every_name_reaches_the_tool_as_one_argument_byte_for_byte(self):
        self.box.install_recorders()
        cases = [(name, name, (name[:name.rfind(b".")] if b".png" in name else name) +
                  b"_800.jpg") for name in self.PLAIN] + self.MISREAD
        for name, _, _ in cases:
            if b"\\" not in name:
                self.box.make_file(name.decode("latin-1"), data=b"source")
        result = self.box.pixshrink("--", *[name for name, _, _ in cases])

        self.assertEqual(result.returncode, 0)
        calls = self.box.calls()
        self.assertEqual(len(calls), len(cases))
        for (name, given, output), call in zip(cases, calls):
            self.assertEqual(call["args"], file_call(given, output), name)
        self.assertFalse(os.path.exists(self.box.path("pwned")))
        self.assertFalse(os.path.exists(os.path.join(self.box.install_dir, "x.png")))


class PreferencesFile(E2ETestCase):
    def test_settings_show_in_the_recorded_commands(self):
        self.box.install_recorders()
        os.makedirs(self.box.path("pics"))
        cases = [  # file text (None: no file), box, suffix, subfolder
            (None, "800x800", "_800", "resized"),
            (b"", "800x800", "_800", "resized"),
            (b" \n\t\n", "800x800", "_800", "resized"),
            (b"640", "640x640", "_640", "resized"),
            (b"640\nthumbs\nmore words\n", "640x640", "_640", "thumbs"),
            (b"640\r\nthumbs\r\n", "640x640", "_640", "thumbs"),
            (b"\xef\xbb\xbf640 thumbs", "640x640", "_640", "thumbs"),
            (b"500x500\nmy pictures\n", "500x500", "_500", "my"),
            (b"abc\n../up\n", "800x800", "_800", "resized"),
            (b"640\n@list\n", "640x640", "_640", "resized"),
            (b"\x00\x01\xff\xfe" * 100, "800x800", "_800", "resized"),
        ]
        for text, box, suffix, subfolder in cases:
            with self.subTest(text=text):
                if text is None:
                    if os.path.exists(self.box.preferences_path()):
                        os.remove(self.box.preferences_path())
                else:
                    self.box.write_preferences(text)
                if os.path.exists(self.box.log):
                    os.remove(self.box.log)
                result = self.box.pixshrink("a.png", "pics")
                self.assertEqual(result.stdout.decode(errors="replace"),
                                 "converting: a.png\n[convert.exe ran]\n"
                                 "converting: pics\n[mogrify.exe ran]\n")
                file_args, folder_args = [c["args"] for c in self.box.calls()]
                self.assertEqual(file_args, file_call("a.png", "a" + suffix + ".jpg", box))
                self.assertEqual(folder_args, folder_call(box, subfolder))
                self.assertTrue(os.path.isdir(self.box.path("pics", subfolder)))
                if text is not None:  # batch mode never writes the file
                    self.assertEqual(self.box.read_preferences(), text)


if __name__ == "__main__":
    unittest.main()
