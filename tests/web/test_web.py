"""The web build in a real headless chromium: the page loads cleanly, a key
script in the address gives the headless host's pictures, a report of one's
own picked on the page is shown, and faults are said on the page.

Usage: python3 tests/web/test_web.py BUILD_DIR  (make test-web)"""

import base64
import contextlib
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
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(BUILD, "web")
SAMPLE = os.path.join(BUILD, "sample")
VELLORUM = os.path.join(BUILD, "vellorum")
VLT = os.path.join(BUILD, "tools", "vlt", "vlt")

# From the start-up prompt (Enter: no music) into the menu, a slide show
# (row 13, seven rows below the first selected one), back, and the first
# text (row 6).
TOUR = ("Enter wait:45 shot:menu Down Down Down Down Down Down Down Enter wait:80 shot:slides "
        "Esc wait:100 Up Up Up Up Up Up Up Enter wait:100 shot:text")


# Into a slide show, then on to the next photo: shots in the middle of the
# mosaic between the two, where a frame early or late shows another picture.
MOSAIC = ("Enter wait:45 Down Down Down Down Down Down Down Enter wait:80 Equals "
          "wait:10 shot:m1 wait:6 shot:m2 wait:6 shot:m3 wait:6 shot:m4 wait:6 shot:m5")

# What the tests saw, for a person to look at: build/web-test/.
KEEP = os.path.join(BUILD, "web-test")


def keep(name, data):
    os.makedirs(KEEP, exist_ok=True)
    with open(os.path.join(KEEP, name + ".png"), "wb") as f:
        f.write(data)


def headless_shots(script, directory, every_frame=False):
    """The shots the headless host writes for this script, as decoded PNGs,
    and with every_frame also each frame by its number."""
    out = tempfile.mkdtemp(prefix="vellorum-web-shots-")
    frames_dir = os.path.join(out, "frames")
    try:
        command = [VELLORUM, "--headless", "-C", directory, "--keys", script, "--shots", out]
        if every_frame:
            command += ["--frames", frames_dir]
        run = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if run.returncode not in (0, 3):
            raise AssertionError("headless run failed: %s" % run.stderr)
        shots = {name[:-4]: png.decode_file(os.path.join(out, name))
                 for name in os.listdir(out) if name.endswith(".png")}
        if not every_frame:
            return shots
        frames = {int(name[:-4]): os.path.join(frames_dir, name)
                  for name in os.listdir(frames_dir)}
        return shots, {k: png.decode_file(path) for k, path in frames.items()}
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
        # The picture on show: the canvas itself at whole factors, else its sharp fit.
        self.browser.evaluate("window.shownSize = () => { const c = [...document.querySelectorAll("
                              "'#stage canvas')].find(c => !c.hidden); const r = "
                              "c.getBoundingClientRect(); return [r.width, r.height]; }")

    @contextlib.contextmanager
    def page_script(self, source):
        """Runs `source` first in every page opened meanwhile."""
        script = self.browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        try:
            yield
        finally:
            self.browser.call("Page.removeScriptToEvaluateOnNewDocument",
                              {"identifier": script["identifier"]})

    def settle(self, quiet=0.6, timeout=20):
        """Waits until the picture has stood still for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        shown, since = None, time.monotonic()
        while time.monotonic() < deadline:
            now = self.browser.evaluate("vellorum.stats() && vellorum.stats().picturesShown")
            if now != shown:
                shown, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.05)
        raise TimeoutError("the picture never stood still")

    def canvas_picture(self):
        return png.decode_data_url(self.browser.evaluate(
            "document.getElementById('screen').toDataURL('image/png')"))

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
        shots = {}
        for name in names:
            url = self.browser.evaluate("vellorum.shots['%s'].png" % name)
            keep("%s-%s" % (self._testMethodName, name), base64.b64decode(url.split(",", 1)[1]))
            shots[name] = png.decode_data_url(url)
        return shots

    def page_frames(self, names):
        return {name: int(self.browser.evaluate("vellorum.shots['%s'].frame" % name))
                for name in names}

    def keep_page(self, name):
        """A screenshot of the whole page, as a person sees it."""
        shot = self.browser.call("Page.captureScreenshot", {"format": "png"})
        keep("%s-%s" % (self._testMethodName, name), base64.b64decode(shot["data"]))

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
        self.keep_page("text")
        frames = self.browser.evaluate("Object.values(vellorum.shots).map(s => s.frame)")
        self.assertEqual(frames, sorted(frames))
        self.assertSamePictures(page, headless_shots(TOUR, SAMPLE))
        self.assertEqual(self.browser.console_errors(), [])

    def test_frame_k_of_the_page_is_frame_k_of_the_headless_host(self):
        names = ["m1", "m2", "m3", "m4", "m5"]
        self.open("?keys=" + urllib.parse.quote(MOSAIC))
        page = self.page_shots(names)
        numbers = self.page_frames(names)
        shots, frames = headless_shots(MOSAIC, SAMPLE, every_frame=True)
        self.assertSamePictures(page, shots)
        for name in names:
            with self.subTest(name, frame=numbers[name]):
                self.assertTrue(frames[numbers[name]] == page[name],
                                "the page's frame %d is not the headless host's" % numbers[name])
        # The shots are of a picture on the move, so a frame too early or late would show.
        pictures = [page[name][2] for name in names]
        self.assertEqual(len(set(pictures)), len(pictures), "the mosaic stood still")

    def test_the_last_screen_stays_after_the_end_until_a_key_starts_again(self):
        script = "Enter wait:45 Esc"
        self.open("?keys=" + urllib.parse.quote(script))
        self.browser.wait_for("vellorum.ended !== null", 20)
        self.assertEqual(self.browser.evaluate("vellorum.ended"), 0)
        self.assertIn("has ended", self.status()["text"])
        time.sleep(0.5)
        self.keep_page("ended")
        end_shot = os.path.join(self.scratch, "end.png")
        subprocess.run([VELLORUM, "--headless", "-C", SAMPLE, "--keys", script,
                        "--end-shot", end_shot], check=True, capture_output=True, timeout=60)
        expected = png.decode_file(end_shot)
        shown = self.canvas_picture()
        self.assertEqual(shown[:2], expected[:2])
        # The top of the screen, above the blinking cursor.
        top = expected[0] * 3 * 170
        self.assertTrue(shown[2][:top] == expected[2][:top], "the last screen is not on show")
        self.assertNotEqual(len(set(shown[2][:top])), 1, "the last screen is blank")
        self.press("Enter", "Enter", 13)
        self.browser.wait_for("vellorum.ended === null", 10)
        self.assertIn("starts again", self.status()["text"])
        # The program from its start: the banner above its first question again.
        self.browser.wait_for("vellorum.transcript.filter(l => l.includes('photo report of'))"
                              ".length === 2", 10)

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

    def test_the_first_key_starts_the_sound_and_it_keeps_up_or_pauses_while_silent(self):
        cases = [
            # Music from the card at 240h: every frame's sound, in time.
            ("4", "Digit4", 52, False),
            # No music: the output pauses once the silence has lasted a while.
            ("Enter", "Enter", 13, True),
        ]
        for key, code, keycode, quiet in cases:
            with self.subTest(key):
                self.open()
                self.browser.wait_for("vellorum.firstPicture > 0", 10)
                self.press(key, code, keycode)
                self.browser.wait_for("vellorum.soundState() !== 'none'", 10)
                time.sleep(1)
                start = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
                time.sleep(3)
                end = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
                rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000)
                if quiet:
                    self.assertEqual(rate, 0)
                    self.assertTrue(self.browser.evaluate("vellorum.soundQuiet"))
                    self.assertEqual(self.browser.evaluate("vellorum.soundState()"), "suspended")
                else:
                    self.assertAlmostEqual(rate, 44100, delta=44100 * 0.05)
                    self.assertEqual(self.browser.evaluate("vellorum.soundState()"), "running")
                self.assertEqual(self.browser.evaluate("vellorum.soundUnderruns"), 0)
                self.assertFalse(self.status()["error"], self.status())

    def test_a_click_on_the_picture_starts_the_sound(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        self.assertEqual(self.browser.evaluate("vellorum.soundState()"), "none")
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.call("Input.dispatchMouseEvent", {
                "type": kind, "x": 400, "y": 300, "button": "left", "clickCount": 1})
        # The prompt is silent: half a second of it goes out, then the output pauses.
        self.browser.wait_for("vellorum.soundQuiet", 10)
        self.assertGreaterEqual(self.browser.evaluate("vellorum.soundFrames"), 22050)
        self.assertEqual(self.browser.evaluate("document.getElementById('sound').textContent"),
                         "Mute")

    def test_behind_another_tab_the_music_goes_on(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        self.press("4", "Digit4", 52)
        self.browser.wait_for("vellorum.soundFrames > 0", 10)
        tab = self.browser.call("Target.createTarget", {"url": "about:blank"}, browser=True)
        try:
            self.browser.wait_for("document.visibilityState === 'hidden'", 5)
            sample = "[vellorum.soundFrames, vellorum.stats().framesEmulated, performance.now()]"
            start = self.browser.evaluate(sample)
            time.sleep(3)
            end = self.browser.evaluate(sample)
        finally:
            self.browser.call("Target.closeTarget", {"targetId": tab["targetId"]}, browser=True)
        seconds = (end[2] - start[2]) / 1000
        self.assertAlmostEqual((end[0] - start[0]) / seconds, 44100, delta=44100 * 0.05)
        self.assertGreater((end[1] - start[1]) / seconds, 55)

    def test_the_picture_is_4_to_3_at_whole_factors_where_they_fit_with_crisp_pixels(self):
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 10)
        # The start-up prompt, 720x400 shown as 720x540 at each factor; the
        # bar under the picture takes 40 pixels.
        cases = [
            (1600, 1200, 1, 1440),
            (800, 640, 1, 720),
            (800, 640, 2, 1440),  # in device pixels: a scaled display keeps whole factors
            (1100, 700, 1, 720),
            (640, 480, 1, None),  # too small for 720: the largest 4:3 that fits
        ]
        try:
            for width, height, ratio, device_width in cases:
                with self.subTest(size="%dx%d@%d" % (width, height, ratio)):
                    self.browser.call("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": height, "deviceScaleFactor": ratio,
                        "mobile": False})
                    self.browser.wait_for("innerWidth === %d && innerHeight === %d"
                                          % (width, height))
                    # The resize event comes with the next rendering steps.
                    self.browser.evaluate("new Promise(r => requestAnimationFrame("
                                          "() => requestAnimationFrame(r)))")
                    shown = self.browser.evaluate("shownSize()")
                    if device_width is not None:
                        self.assertEqual(shown[0] * ratio, device_width)
                    else:
                        self.assertLessEqual(shown[0], width)
                        self.assertLessEqual(shown[1], height - 40)
                        self.assertGreater(shown[0], width - 60)
                    self.assertAlmostEqual(shown[1], shown[0] * 3 / 4, delta=0.5)
                    self.keep_page("%dx%d-%d" % (width, height, ratio))
        finally:
            self.browser.call("Emulation.clearDeviceMetricsOverride")
        rendering = self.browser.evaluate(
            "getComputedStyle(document.getElementById('screen')).imageRendering")
        self.assertIn(rendering, ("pixelated", "crisp-edges"))

    def test_f12_saves_the_picture_and_f11_goes_full_screen(self):
        downloads = os.path.join(self.scratch, "downloads")
        os.makedirs(downloads, exist_ok=True)
        self.browser.call("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": downloads}, browser=True)
        # The menu, which stands still once it has faded in (the prompt's
        # cursor blinks).
        self.open("?keys=Enter")
        self.browser.wait_for("vellorum.messages.some(m => m.kind === 'script')", 10)
        time.sleep(1)
        self.press("F12", "F12", 123)
        deadline = time.monotonic() + 10
        while not [n for n in os.listdir(downloads) if n.endswith(".png")]:
            self.assertLess(time.monotonic(), deadline, "no screenshot was saved")
            time.sleep(0.1)
        time.sleep(0.2)
        name = [n for n in os.listdir(downloads) if n.endswith(".png")][0]
        self.assertRegex(name, r"^vellorum-\d{8}T\d{6}\.png$")
        saved = png.decode_file(os.path.join(downloads, name))
        canvas = self.canvas_picture()
        self.assertEqual(saved[:2], (640, 480))
        self.assertTrue(saved == canvas, "the saved picture is not the canvas")

        self.press("F11", "F11", 122)
        self.browser.wait_for("document.fullscreenElement !== null", 5)
        self.keep_page("fullscreen")
        self.press("F11", "F11", 122)
        self.browser.wait_for("document.fullscreenElement === null", 5)

    def test_a_browser_without_web_audio_is_told_the_report_goes_on_silently(self):
        with self.page_script("delete window.AudioContext; delete window.webkitAudioContext;"):
            self.open()
            self.browser.wait_for("vellorum.firstPicture > 0", 10)
            self.press("Enter", "Enter", 13)
            self.browser.wait_for("document.getElementById('status').className === 'error'", 10)
            self.assertIn("No sound", self.status()["text"])
            # The program goes on: Enter answered its question.
            self.browser.wait_for("canvasSize() === '640x480'", 10)

    def test_a_browser_without_audio_worklets_plays_through_a_script_processor(self):
        # As on a page served over plain http from elsewhere than localhost.
        with self.page_script("delete BaseAudioContext.prototype.audioWorklet;"):
            self.open()
            self.browser.wait_for("vellorum.firstPicture > 0", 10)
            self.press("4", "Digit4", 52)
            self.browser.wait_for("vellorum.soundState() === 'running'", 10)
            self.assertFalse(self.browser.evaluate("'audioWorklet' in AudioContext.prototype"))
            start = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
            time.sleep(2)
            end = self.browser.evaluate("[vellorum.soundFrames, performance.now()]")
            rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000)
            self.assertAlmostEqual(rate, 44100, delta=44100 * 0.05)
            self.assertFalse(self.status()["error"], self.status())
            self.assertEqual(self.browser.console_errors(), [])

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
        self.browser.evaluate("vellorum.shots = {}; vellorum.start(vellorum.folder(), '%s')" % script)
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
        damaged = os.path.join(damaged_folder, "damaged.vlt")
        os.rename(own_report(damaged_folder, "Damaged"), damaged)
        with open(damaged, "r+b") as f:
            f.seek(-10, os.SEEK_END)
            byte = f.read(1)
            f.seek(-10, os.SEEK_END)
            f.write(bytes([byte[0] ^ 0xFF]))
        cases = [
            ([damaged], "damaged.vlt is not a report the program can show: data chunk at byte"),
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

    def publish(self, name, report, module):
        """`vlt web` of a report into a folder of the scratch space."""
        site = os.path.join(self.scratch, name)
        run = subprocess.run([VLT, "web", report, module, "-o", site], capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return site

    def test_a_report_published_by_vlt_web_is_shown_from_any_static_server(self):
        folder = os.path.join(self.scratch, "published")
        os.makedirs(folder, exist_ok=True)
        report = own_report(folder, "Harbour Lights 1996")
        tune = os.path.join(self.scratch, "harbour tune.mod")
        shutil.copy(os.path.join(SAMPLE, "amu-liz.mod"), tune)
        site = self.publish("published-site", report, tune)
        self.assertTrue(os.path.exists(os.path.join(site, "harbour tune.mod")))
        script = ("2 wait:45 shot:menu Down Down Down Down Down Down Down Enter wait:80 shot:own "
                  "Equals wait:80 shot:next")
        headless = headless_shots(script, folder)
        for compressing in (False, True):
            with self.subTest(compressing=compressing):
                server = Server(site, compressing=compressing)
                try:
                    self.browser.navigate("about:blank")
                    self.browser.events.clear()
                    self.browser.navigate(server.url("index.html?keys=" + urllib.parse.quote(script)))
                    page = self.page_shots(["menu", "own", "next"])
                    self.assertSamePictures(page, headless)
                    self.browser.wait_for("document.title.includes('Harbour Lights 1996')")
                    # The music came from the module under its own name.
                    self.browser.wait_for("vellorum.fetched.includes('harbour%20tune.mod')", 10)
                    self.assertEqual(self.browser.console_errors(), [])
                    if compressing:
                        self.assertGreater(server.compressed, 0)
                finally:
                    server.close()

    def test_on_a_slow_network_the_program_starts_before_the_report_and_fetches_photos_when_read(self):
        script = ("Enter wait:45 Down Down Down Down Down Down Down Enter wait:80 shot:slides "
                  "Equals wait:80 shot:next")
        self.browser.throttle(1.6, 150)
        try:
            self.open("?keys=" + urllib.parse.quote(script))
            self.browser.wait_for("vellorum.firstPicture > 0", 30)
            at_first_picture = self.browser.evaluate("vellorum.fetched.slice()")
            page = self.page_shots(["slides", "next"], timeout=90)
        finally:
            self.browser.throttle(None, 0)
        # The whole report is 73 photos: none of them was there for the start.
        self.assertEqual([u for u in at_first_picture if u.startswith("report/")], [])
        # Then the photos the slide show showed, the two after each fetched
        # while it was revealed, and while nothing else was on its way the
        # first photo of each slide show: never the whole report, never a
        # photo twice.
        requested = [e["params"]["request"]["url"] for e in self.browser.events
                     if e["method"] == "Network.requestWillBeSent"]
        photos = [u for u in requested if "/report/" in u]
        with open(os.path.join(ROOT, "data", "menu.txt")) as menu:
            shows = len([line for line in menu if "| photos " in line])
        self.assertGreaterEqual(len(photos), 2, requested)
        self.assertLessEqual(len(photos), shows + 3, requested)
        self.assertEqual(len(photos), len(set(photos)), "a photo was fetched twice")
        self.assertSamePictures(page, headless_shots(script, SAMPLE))
        self.assertEqual(self.browser.console_errors(), [])

    def centre(self, selector):
        return self.browser.evaluate(
            "(() => { const r = document.querySelector('%s').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % selector)

    def tap(self, selector):
        x, y = self.centre(selector)
        self.browser.call("Input.dispatchTouchEvent",
                          {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def swipe(self, dx):
        x, y = self.centre("#stage")
        self.browser.call("Input.dispatchTouchEvent",
                          {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        for step in range(1, 6):
            self.browser.call("Input.dispatchTouchEvent", {
                "type": "touchMove", "touchPoints": [{"x": x + dx * step / 5, "y": y}]})
        self.browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def keys_on_screen(self):
        return self.browser.evaluate(
            "[...document.querySelectorAll('#keys button')].filter(b => b.offsetParent)"
            ".map(b => b.dataset.key)")

    def test_a_phone_drives_the_report_by_the_keys_on_its_screen_and_a_swipe(self):
        self.browser.call("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        self.browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            self.open()
            self.browser.wait_for("vellorum.firstPicture > 0", 20)
            self.assertEqual(self.keys_on_screen(), ["2", "Enter"])
            # Upright, the picture takes the width (whole factors only where
            # they leave no more than a fifth of it), the status line whole.
            width = self.browser.evaluate("shownSize()")[0]
            self.assertGreaterEqual(width, 390 * 0.8)
            self.assertLessEqual(width, 390)
            line = self.browser.evaluate(
                "(() => { const s = document.getElementById('status'); const r = "
                "s.getBoundingClientRect(); return [r.top, r.bottom, s.scrollWidth <= s.clientWidth]; })()")
            self.assertGreaterEqual(line[0], 0)
            self.assertLessEqual(line[1], 844)
            self.assertTrue(line[2], "the status line is cut")
            self.tap("#keys button[data-key=\"2\"]")
            self.browser.wait_for("canvasSize() === '640x480'", 20)
            self.settle()
            self.assertEqual(self.keys_on_screen(), ["Up", "Down", "Enter", "Esc"])
            for _ in range(7):
                self.tap("#keys button[data-key=\"Down\"]")
                self.settle(0.3)
            self.tap("#keys button[data-key=\"Enter\"]")
            self.browser.wait_for("canvasSize() === '320x240'", 20)
            self.settle()
            self.assertEqual(self.keys_on_screen(), ["Minus", "Equals", "Esc"])
            self.swipe(-200)  # to the left: the next photo
            self.browser.wait_for("vellorum.stats().picturesShown > 0")
            time.sleep(0.3)
            self.settle()
            self.keep_page("phone")
            shown = self.canvas_picture()
            self.assertEqual(self.browser.evaluate("vellorum.soundState()"), "running")
            # On its side the picture takes the height, its keys beside it.
            self.browser.call("Emulation.setDeviceMetricsOverride", {
                "width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True})
            self.browser.wait_for("innerWidth === 844")
            self.browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
            side = self.browser.evaluate(
                "(() => { const s = document.getElementById('stage').getBoundingClientRect();"
                " const k = document.getElementById('keys').getBoundingClientRect();"
                " const t = document.getElementById('status').getBoundingClientRect();"
                " return [s.height, k.left >= s.right, t.bottom <= innerHeight]; })()")
            height = self.browser.evaluate("shownSize()")[1]
            self.assertGreaterEqual(height, side[0] * 0.8)
            self.assertLessEqual(height, side[0])
            self.assertTrue(side[1], "the keys are not beside the picture")
            self.assertTrue(side[2], "the status line is out of sight")
            self.keep_page("phone-sideways")
        finally:
            self.browser.call("Emulation.setTouchEmulationEnabled", {"enabled": False})
            self.browser.call("Emulation.clearDeviceMetricsOverride")
        script = "2 Down Down Down Down Down Down Down Enter Equals wait:120 shot:end"
        expected = headless_shots(script, SAMPLE)["end"]
        self.assertEqual(shown[:2], expected[:2])
        self.assertTrue(shown[2] == expected[2], "the phone's picture is not the headless host's")

    def test_a_file_that_is_not_a_report_is_refused_and_the_report_on_show_goes_on(self):
        jpeg = os.path.join(self.scratch, "photo.vlt")
        subprocess.run(["convert", "-size", "400x300", "gradient:red-blue", "jpeg:" + jpeg],
                       check=True)
        noise = os.path.join(self.scratch, "noise.vlt")
        with open(noise, "wb") as f:
            f.write(os.urandom(64778 * 73))
        cases = [
            (jpeg, "photo.vlt is a JPEG picture, not a report"),
            (noise, "noise.vlt is not a report the program can show: record 1: "),
        ]
        self.open("?keys=Enter")
        self.browser.wait_for("vellorum.messages.some(m => m.kind === 'script')", 20)
        self.settle()
        running = self.browser.evaluate("vellorum.folder()")
        for path, words in cases:
            with self.subTest(words):
                self.drop(path)
                self.browser.wait_for("document.getElementById('status').className === 'error'", 20)
                text = self.status()["text"]
                self.assertIn(words, text)
                self.assertIn("The report on show goes on", text)
                self.assertEqual(self.browser.evaluate("vellorum.folder()"), running)
                # The refused file is gone again; the running report answers keys.
                self.assertEqual(self.browser.evaluate("vellorum.folders()"), [running])
                before = self.canvas_picture()
                self.press("ArrowDown", "ArrowDown", 40)
                self.settle()
                self.assertFalse(self.canvas_picture() == before, "the report on show stopped")
                self.browser.evaluate("document.getElementById('status').className = ''")

    def test_a_dropped_module_is_named_by_its_own_name_and_what_is_no_longer_shown_is_freed(self):
        folder = os.path.join(self.scratch, "own-tune")
        os.makedirs(folder, exist_ok=True)
        report = own_report(folder, "Own Tune")
        song = os.path.join(self.scratch, "my song.mod")
        with open(song, "wb") as f:
            f.write(b"no module at all")
        self.open()
        self.browser.wait_for("vellorum.firstPicture > 0", 20)
        first = self.browser.evaluate("vellorum.folder()")
        self.drop(report, song)
        self.browser.wait_for("vellorum.messages.some(m => m.text.startsWith('Showing'))", 10)
        self.assertIn("with my song.mod", self.status()["text"])
        self.browser.wait_for("document.title.includes('Own Tune')", 10)
        self.assertNotEqual(self.browser.evaluate("vellorum.folder()"), first)
        # The sample's folder, report and module, is gone once the new run is under way.
        self.browser.wait_for("vellorum.folders().length === 1", 10)
        self.assertEqual(self.browser.evaluate("vellorum.folders()"),
                         [self.browser.evaluate("vellorum.folder()")])
        self.browser.wait_for("canvasSize() === '720x400'", 10)
        self.press("2", "Digit2", 50)
        self.browser.wait_for("document.getElementById('status').className === 'error'", 20)
        text = self.status()["text"]
        self.assertIn("my song.mod", text)
        self.assertNotIn("amu-liz", text)

    def test_a_photo_that_never_comes_is_said_and_a_dropped_report_still_starts(self):
        # The first photo of row 13's slide show is missing from the server.
        site = os.path.join(self.scratch, "missing-photo")
        shutil.copytree(PAGE, site, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("026-*.gz"))
        folder = os.path.join(self.scratch, "after-missing")
        os.makedirs(folder, exist_ok=True)
        report = own_report(folder, "After The Gap")
        server = Server(site)
        try:
            self.browser.navigate("about:blank")
            self.browser.navigate(server.url("index.html?keys=" + urllib.parse.quote(
                "Enter wait:45 Down Down Down Down Down Down Down Enter")))
            self.browser.wait_for("window.vellorum && vellorum.ready", 20)
            self.browser.wait_for("document.getElementById('status').className === 'error'", 30)
            self.assertIn("Loading photo 26 failed", self.status()["text"])
            self.assertIn("404", self.status()["text"])
            # The program waits for the photo; a report dropped meanwhile ends that wait.
            self.drop(report)
            self.browser.wait_for("document.title.includes('After The Gap')", 20)
            self.browser.wait_for("document.getElementById('screen').width === 720", 20)
        finally:
            server.close()

    def test_the_page_opened_from_disk_says_it_needs_a_web_server_and_how_to_start_one(self):
        self.browser.navigate("about:blank")
        self.browser.navigate("file://" + os.path.join(PAGE, "index.html"))
        self.browser.wait_for("document.getElementById('status').className === 'error'", 20)
        text = self.status()["text"]
        self.assertIn("needs a web server", text)
        self.assertIn("python3 -m http.server", text)

    def test_a_bad_key_script_in_the_address_is_named(self):
        self.open("?keys=" + urllib.parse.quote("Enter Hyper"))
        status = self.status()
        self.assertTrue(status["error"])
        self.assertIn("Hyper", status["text"])

    def test_an_abort_after_start_is_said_on_the_page_and_nothing_more_runs(self):
        # The program's Module (the options the page hands the loader) and
        # Emscripten's abort, which the wasm's own abort() calls, taken on
        # their way in.
        hook = """Object.defineProperty(window, 'createVellorum', {configurable: true,
          get() { return this.realCreate; },
          set(create) { this.realCreate = function (options) {
            window.testModule = options;
            const instantiate = options.instantiateWasm;
            options.instantiateWasm = function (imports, receive) {
              window.testAbort = imports.env.abort;
              return instantiate(imports, receive);
            };
            return create(options);
          }; }});"""
        cases = [
            # A trap in a call the page makes: a string read out of bounds.
            ("trap", "setTimeout(() => testModule._vellorum_start(0x7FFFFFF0, 0))",
             "memory access out of bounds"),
            # abort() deep in the running program, resumed from a promise.
            ("abort", "testModule.page.present = () => testAbort()", "abort()"),
        ]
        sentence = "The program stopped with an internal error; reload the page to start again."
        with self.page_script(hook):
            for name, trigger, reason in cases:
                with self.subTest(name):
                    self.open()
                    self.browser.wait_for("vellorum.firstPicture > 0", 10)
                    self.browser.evaluate(trigger)
                    self.browser.wait_for("vellorum.stopped !== null", 10)
                    self.assertEqual(self.browser.evaluate("vellorum.stopped"), reason)
                    self.assertEqual(self.status(), {"text": sentence, "error": True})
                    self.assertEqual(self.browser.console_errors(),
                                     ["vellorum: the program stopped with an internal error: "
                                      + reason])
                    # A key neither reaches the program nor starts it again.
                    self.press("Enter", "Enter", 13)
                    time.sleep(0.5)
                    self.assertEqual(self.status()["text"], sentence)
                    self.assertIsNone(self.browser.evaluate("vellorum.ended"))
                    self.assertEqual(self.browser.evaluate(
                        "vellorum.messages.filter(m => m.kind === 'error').length"), 1)

    def test_a_page_missing_a_file_says_which(self):
        cases = [
            ("vellorum.wasm.gz", "The program could not be loaded (vellorum.wasm.gz: 404"),
            ("vellorum.js.gz", "The program could not be loaded (vellorum.js.gz: 404"),
            ("report.json", "The report could not be loaded (report.json: 404"),
        ]
        for missing, words in cases:
            with self.subTest(missing):
                bare = os.path.join(self.scratch, "without-" + missing)
                shutil.copytree(PAGE, bare, dirs_exist_ok=True,
                                ignore=shutil.ignore_patterns(missing))
                server = Server(bare)
                try:
                    self.browser.navigate("about:blank")
                    self.browser.navigate(server.url("index.html"))
                    self.browser.wait_for(
                        "document.getElementById('status').className === 'error'", 20)
                    self.assertIn(words, self.status()["text"])
                finally:
                    server.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
