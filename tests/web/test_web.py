"""The web build in a real headless chromium: the page loads cleanly, a key
script in the address gives the headless host's pictures, a report of one's
own picked on the page is shown, and faults are said on the page.

Usage: python3 tests/web/test_web.py BUILD_DIR  (make test-web)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
from browser import Browser, Server  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
PAGE = os.path.join(BUILD, "web")
SAMPLE = os.path.join(BUILD, "sample")
VELLORUM = os.path.join(BUILD, "vellorum")
VLT = os.path.join(BUILD, "tools", "vlt", "vlt")

# From the start-up prompt (Enter: no music) into the menu, a slide show
# (row 13, seven rows below the first selected one), back, and the first
# text (row 6).
TOUR = ("Enter wait:45 shot:menu Down Down Down Down Down Down Down Enter wait:80 shot:slides "
        "Esc wait:100 Up Up Up Up Up Up Up Enter wait:100 shot:text")


def headless_shots(script, directory):
    """The shots the headless host writes for this script, as decoded PNGs."""
    out = tempfile.mkdtemp(prefix="vellorum-web-shots-")
    try:
        run = subprocess.run([VELLORUM, "--headless", "-C", directory, "--keys", script,
                              "--shots", out], capture_output=True, text=True, timeout=120)
        if run.returncode not in (0, 3):
            raise AssertionError("headless run failed: %s" % run.stderr)
        return {name[:-4]: png.decode_file(os.path.join(out, name))
                for name in os.listdir(out) if name.endswith(".png")}
    finally:
        shutil.rmtree(out, ignore_errors=True)


def own_report(folder, title):
    """A report of one's own, as a person makes one: vlt new, a new title
    and a new first menu row, vlt build. Returns the report file's path."""
    source = os.path.join(folder, "source")
    subprocess.run([VLT, "new", source], check=True, capture_output=True)
    index = os.path.join(source, "index.txt")
    with open(index) as f:
        lines = [("title | " + title) if line.startswith("title") else line
                 for line in f.read().split("\n")]
    with open(index, "w") as f:
        f.write("\n".join(lines))
    menu = os.path.join(source, "menu.txt")
    with open(menu) as f:
        lines = f.read().split("\n")
    first = next(i for i, line in enumerate(lines) if line and not line.startswith("#"))
    lines[first] = "          HARBOUR LIGHTS 1996          |" + lines[first].split("|", 1)[1]
    with open(menu, "w") as f:
        f.write("\n".join(lines))
    report = os.path.join(folder, "report.vlt")
    subprocess.run([VLT, "build", "-q", source, "-o", report], check=True, capture_output=True)
    shutil.copy(os.path.join(SAMPLE, "amu-liz.mod"), folder)
    return report


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(PAGE)
        cls.browser = Browser()
        cls.scratch = tempfile.mkdtemp(prefix="vellorum-web-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def open(self, query=""):
        # Whatever the last page still loads ends before the events are cleared.
        self.browser.navigate("about:blank")
        self.browser.wait_for("location.href === 'about:blank' && document.readyState === 'complete'")
        self.browser.events.clear()
        self.browser.navigate(self.server.url("index.html" + query))
        self.browser.wait_for("window.vellorum && vellorum.ready", 20)
        self.browser.evaluate("window.canvasSize = () => { const c = document.getElementById('screen');"
                              " return c.width + 'x' + c.height; }")

    def status(self):
        return self.browser.evaluate(
            "({text: document.getElementById('status').textContent,"
            " error: document.getElementById('status').className === 'error'})")

    def pick(self, *paths):
        """Picks files with the page's file button."""
        document = self.browser.call("DOM.getDocument")
        node = self.browser.call("DOM.querySelector",
                                 {"nodeId": document["root"]["nodeId"], "selector": "#file"})
        self.browser.call("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": list(paths)})

    def drop(self, *paths):
        """Drops files on the page, as a person drags them from a file manager."""
        data = {"items": [], "files": list(paths), "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.browser.call("Input.dispatchDragEvent",
                              {"type": kind, "x": 300, "y": 300, "data": data})

    def page_shots(self, names, timeout=60):
        self.browser.wait_for("[%s].every(n => n in vellorum.shots)" %
                              ",".join("'%s'" % n for n in names), timeout)
        return {name: png.decode_data_url(self.browser.evaluate("vellorum.shots['%s'].png" % name))
                for name in names}

    def assertSamePictures(self, page, headless):
        for name, expected in headless.items():
            got = page[name]
            self.assertEqual(got[:2], expected[:2], "%s: size" % name)
            self.assertTrue(got[2] == expected[2], "%s: the page's picture differs" % name)

    def test_page_loads_without_console_errors_and_shows_the_start_screen(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        self.assertFalse(self.status()["error"], self.status())
        self.assertEqual(self.browser.console_errors(), [])
        # The start-up prompt in text mode, 720x400 as the headless host shows it.
        self.assertEqual(self.browser.evaluate("canvasSize()"),
                         "720x400")

    def test_key_script_in_the_address_gives_the_headless_pictures(self):
        self.open("?keys=" + urllib.parse.quote(TOUR))
        page = self.page_shots(["menu", "slides", "text"])
        frames = self.browser.evaluate("Object.values(vellorum.shots).map(s => s.frame)")
        self.assertEqual(frames, sorted(frames))
        self.assertSamePictures(page, headless_shots(TOUR, SAMPLE))
        self.assertEqual(self.browser.console_errors(), [])

    def test_keys_typed_on_the_page_reach_the_program(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        self.press("Enter", "Enter", 13)
        # Enter answers the prompt: the menu comes up in mode 12h.
        self.browser.wait_for("canvasSize() === '640x480'", 10)

    def press(self, key, code, keycode):
        for kind in ("rawKeyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode})

    def test_the_first_key_starts_the_sound_and_it_keeps_up(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        self.press("4", "Digit4", 52)  # music, from the card at 240h
        self.browser.wait_for("vellorum.soundFrames > 0", 10)
        start = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
        time.sleep(3)
        end = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
        rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000)
        self.assertAlmostEqual(rate, 44100, delta=44100 * 0.05)
        self.assertEqual(self.browser.evaluate("vellorum.soundUnderruns"), 0)
        self.assertFalse(self.status()["error"], self.status())

    def test_a_browser_without_web_audio_is_told_the_report_goes_on_silently(self):
        script = self.browser.call("Page.addScriptToEvaluateOnNewDocument", {
            "source": "delete window.AudioContext; delete window.webkitAudioContext;"})
        try:
            self.open()
            self.browser.wait_for("vellorum.firstPicture > 0", 10)
            self.press("Enter", "Enter", 13)
            self.browser.wait_for("document.getElementById('status').className === 'error'", 10)
            self.assertIn("No sound", self.status()["text"])
            # The program goes on: Enter answered its question.
            self.browser.wait_for("canvasSize() === '640x480'", 10)
        finally:
            self.browser.call("Page.removeScriptToEvaluateOnNewDocument",
                              {"identifier": script["identifier"]})

    def test_a_report_of_ones_own_dropped_on_the_page_is_shown(self):
        folder = os.path.join(self.scratch, "own")
        os.makedirs(folder, exist_ok=True)
        report = own_report(folder, "Harbour Lights 1996")
        self.open()
        self.drop(report)
        self.browser.wait_for("vellorum.messages.some(m => m.text.startsWith('Showing'))", 10)
        self.browser.wait_for("document.title.includes('Harbour Lights 1996')", 10)
        # The same script over the folder the page made, and headless over ours:
        # the report's own menu, then one of its slide shows.
        script = "Enter wait:45 shot:menu Down Down Down Down Down Down Down Enter wait:80 shot:own"
        self.browser.evaluate("vellorum.shots = {}; vellorum.start('/report-1', '%s')" % script)
        page = self.page_shots(["menu", "own"])
        headless = headless_shots(script, folder)
        self.assertSamePictures(page, headless)
        sample = headless_shots("Enter wait:45 shot:menu", SAMPLE)
        self.assertNotEqual(page["menu"][2], sample["menu"][2], "the sample's menu was shown")
        self.assertEqual(self.browser.console_errors(), [])

    def test_faults_are_said_on_the_page(self):
        cut = os.path.join(self.scratch, "cut.vlt")
        with open(cut, "wb") as f:
            f.write(b"not a report at all")
        notes = os.path.join(self.scratch, "notes.txt")
        with open(notes, "w") as f:
            f.write("hello")
        damaged_folder = os.path.join(self.scratch, "damaged")
        os.makedirs(damaged_folder, exist_ok=True)
        damaged = own_report(damaged_folder, "Damaged")
        with open(damaged, "r+b") as f:
            f.seek(-10, os.SEEK_END)
            byte = f.read(1)
            f.seek(-10, os.SEEK_END)
            f.write(bytes([byte[0] ^ 0xFF]))
        cases = [
            ([damaged], "cannot be shown: "),
            ([cut], "cut.vlt is not a report"),
            ([notes], "notes.txt is neither a report"),
            ([os.path.join(SAMPLE, "amu-liz.mod")], "a module alone has no photos"),
        ]
        for files, words in cases:
            with self.subTest(words):
                self.open()
                self.pick(*files)
                self.browser.wait_for("document.getElementById('status').className === 'error'", 10)
                self.assertIn(words, self.status()["text"])

    def test_a_bad_key_script_in_the_address_is_named(self):
        self.open("?keys=" + urllib.parse.quote("Enter Hyper"))
        status = self.status()
        self.assertTrue(status["error"])
        self.assertIn("Hyper", status["text"])

    def test_a_page_without_its_wasm_says_so(self):
        bare = os.path.join(self.scratch, "bare")
        shutil.copytree(PAGE, bare, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("*.wasm", "*.vlt", "*.mod"))
        server = Server(bare)
        try:
            self.browser.navigate("about:blank")
            self.browser.navigate(server.url("index.html"))
            self.browser.wait_for("document.getElementById('status').className === 'error'", 20)
            self.assertIn("could not be loaded", self.status()["text"])
        finally:
            server.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
