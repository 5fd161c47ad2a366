"""Figures of the web build, measured in Debian's headless chromium on this
machine: the download, the start on localhost and on emulated slow
networks (the sample and a vlt web folder of 27 photographs), the bytes
before the first picture, the time from the key that opens a slide show to
its first photo, the processor with the page idle in the menu against
about:blank in the same browser, and the frames of a mosaic transition.
Usage: python3 tests/web/bench_web.py BUILD_DIR  (make bench-web)"""

import gzip
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PAGE = os.path.join(BUILD, "web")
TICK = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = 10

# Into a slide show (row 13), then to the next photo: a mosaic transition.
MOSAIC = ("Enter Down Down Down Down Down Down Down Enter wait:80 shot:before Equals wait:55 "
          "shot:after")


VLT = os.path.join(BUILD, "tools", "vlt", "vlt")
# The networks of the figures: (Mbit/s, round trip in ms), and their goals
# for the first picture in seconds.
SLOW, FAST = (1.6, 150), (20, 40)
GOALS = {SLOW: 2.5, FAST: 0.6}
# Where Debian's Plasma wallpapers are (the bench group installs them).
WALLPAPERS = "/usr/share/wallpapers"


def download_bytes():
    """The program's files as a published folder serves them (page.js and
    index.html as they are, the program gzipped by vlt web)."""
    total = raw = 0
    for name in ("index.html", "page.js", "vellorum.js.gz", "vellorum.wasm.gz"):
        with open(os.path.join(PAGE, name), "rb") as f:
            data = f.read()
        size = len(data) if name.endswith(".gz") else len(gzip.compress(data, 9))
        print("  %-16s %7d bytes gzip, %7d bytes as they are served" % (name, size, len(data)))
        total += size
        raw += len(data)
    print("  total            %7d bytes gzip, %7d bytes as they are served" % (total, raw))
    return total, raw


def photographs_site(work):
    """A report of 27 photographs (Debian's wallpapers) built with vlt build,
    its slide show on the row the menu opens on, published with vlt web."""
    pictures = []
    for folder in sorted(glob.glob(os.path.join(WALLPAPERS, "*", "contents", "images"))):
        files = sorted(glob.glob(os.path.join(folder, "*.jpg")) +
                       glob.glob(os.path.join(folder, "*.png")), key=os.path.getsize)
        if files:
            pictures.append(files[-1])
    if len(pictures) < 27:
        return None
    source = os.path.join(work, "photographs")
    subprocess.run([VLT, "new", source], check=True, capture_output=True)
    for name in os.listdir(os.path.join(source, "photos")):
        os.remove(os.path.join(source, "photos", name))
    for name in os.listdir(os.path.join(source, "texts")):
        if name != "credits.txt":
            os.remove(os.path.join(source, "texts", name))
    names = []
    for i, picture in enumerate(pictures[:27]):
        name = "%02d%s" % (i + 1, os.path.splitext(picture)[1])
        shutil.copy(picture, os.path.join(source, "photos", name))
        names.append(name)
    with open(os.path.join(source, "captions.txt"), "w") as f:
        for i, name in enumerate(names):
            f.write("%s | Debian wallpaper %d | %s\n" % (name, i + 1, os.path.basename(
                os.path.dirname(os.path.dirname(os.path.dirname(pictures[i]))))[:38]))
    with open(os.path.join(source, "index.txt"), "w") as f:
        f.write("title | Photographs\ntexts | credits.txt\n")
    with open(os.path.join(source, "menu.txt"), "w") as f:
        # The menu opens on its seventh row.
        f.write("          TWENTY-SEVEN PHOTOGRAPHS\n\n\n\n\n\n"
                "Pictures:    All of them     | photos %s\n"
                "Texts:    Credits            | text credits.txt\n" % " ".join(names))
    report = os.path.join(work, "photographs.vlt")
    subprocess.run([VLT, "build", "-q", source, "-o", report], check=True)
    site = os.path.join(work, "photographs-site")
    subprocess.run([VLT, "web", "-q", report, os.path.join(BUILD, "sample", "amu-liz.mod"),
                    "-o", site], check=True)
    return site


def open_throttled(browser, server, network):
    """The page afresh, its cache cold, on `network`, until its first
    picture."""
    browser.throttle(None, 0)
    browser.navigate("about:blank")
    time.sleep(0.3)
    browser.throttle(*network)
    browser.navigate(server.url("index.html"))
    browser.wait_for("window.vellorum && vellorum.firstPicture > 0", 60)


def first_picture(browser, server, network, loads=3):
    """Median of `loads`: seconds to the first picture, and the bytes that
    came over the wire before it (the page's own count of each response,
    headers included)."""
    times, sizes = [], []
    for _ in range(loads):
        open_throttled(browser, server, network)
        times.append(browser.evaluate("vellorum.firstPicture") / 1000)
        sizes.append(browser.evaluate(
            "(() => { const t = vellorum.firstPicture; const n = performance.getEntriesByType("
            "'navigation')[0]; return n.transferSize + performance.getEntriesByType('resource')"
            ".filter(r => r.responseEnd <= t).reduce((s, r) => s + r.transferSize, 0); })()"))
    browser.throttle(None, 0)
    return statistics.median(times), statistics.median(sizes), times


def slide_show_open(browser, server, downs, loads=3):
    """Median of `loads` at 1.6 Mbit/s: seconds from the Enter that opens a
    slide show to its first photo fully shown (the last picture of its
    reveal)."""
    times = []
    for _ in range(loads):
        open_throttled(browser, server, SLOW)
        press(browser, "Enter", "Enter", 13)
        browser.wait_for("document.getElementById('screen').width === 640", 20)
        settle(browser)
        for _ in range(downs):
            press(browser, "ArrowDown", "ArrowDown", 40)
            time.sleep(0.3)
        settle(browser)
        # Nothing else on its way: the tune came while the question waited.
        browser.wait_for("performance.getEntriesByType('resource').every(r => r.responseEnd > 0)")
        key = browser.evaluate("performance.now()")
        press(browser, "Enter", "Enter", 13)
        browser.wait_for("document.getElementById('screen').width === 320", 20)
        settle(browser)
        times.append((browser.evaluate("vellorum.lastPicture") - key) / 1000)
    browser.throttle(None, 0)
    return statistics.median(times), times


def cpu_ticks(pids):
    ticks = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return ticks


def whole_browser_cpu(browser, seconds):
    """Share of one core the browser's processes used over `seconds`."""
    before = cpu_ticks(browser.pids())
    start = time.monotonic()
    time.sleep(seconds)
    after = cpu_ticks(browser.pids())
    elapsed = time.monotonic() - start
    used = sum(after[p] - before.get(p, after[p]) for p in after)
    return used / TICK / elapsed * 100


def settle(browser):
    """Waits until the picture has stood still for a second (the menu's fade-in is over)."""
    shown = None
    while True:
        now = browser.evaluate("vellorum.stats().picturesShown")
        if now == shown:
            return
        shown = now
        time.sleep(1)


def press(browser, key, code, keycode):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {
            "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode})


def start_times(browser, server, runs=5):
    times = []
    for _ in range(runs):
        browser.navigate("about:blank")
        time.sleep(0.3)
        browser.navigate(server.url("index.html"))
        times.append(browser.wait_for("window.vellorum && vellorum.firstPicture > 0 && "
                                      "vellorum.firstPicture", 20))
    return times


def main():
    server = Server(PAGE)
    browser = Browser()
    figures = {}
    work = tempfile.mkdtemp(prefix="vellorum-bench-web-")
    photographs = None
    try:
        print("download, html + js + wasm without the report and module:")
        figures["download"], figures["served"] = download_bytes()
        print("  (%.0f KB gzip; goal at most 400 KB)" % (figures["download"] / 1024))

        site = photographs_site(work)
        sites = [("the sample", server, 7)]
        if site:
            photographs = Server(site)
            sites.append(("27 photographs", photographs, 0))
        else:
            print("  (no 27 photographs in %s: scripts/install-deps.sh bench installs them)"
                  % WALLPAPERS)
        print("first picture over an emulated network, served without compression "
              "(median of 3 loads):")
        figures["network"] = []
        for what, where, _ in sites:
            for network in (SLOW, FAST):
                seconds, size, all_times = first_picture(browser, where, network)
                figures["network"].append((seconds <= GOALS[network], size <= 450 * 1024))
                print("  %-15s %4.1f Mbit/s, %3d ms: %.2f s (%s; goal at most %.1f s), %.0f KB "
                      "before it (goal at most 450 KB)"
                      % (what, network[0], network[1], seconds,
                         ", ".join("%.2f" % t for t in all_times), GOALS[network], size / 1024))
        print("from the Enter that opens a slide show to its first photo fully shown, "
              "1.6 Mbit/s, 150 ms (median of 3):")
        figures["slides"] = []
        for what, where, downs in sites:
            seconds, all_times = slide_show_open(browser, where, downs)
            figures["slides"].append(seconds)
            print("  %-15s %.2f s (%s; goal at most 1.3 s)"
                  % (what, seconds, ", ".join("%.2f" % t for t in all_times)))

        times = start_times(browser, server)
        figures["start"] = statistics.median(times)
        print("start to first picture: median %.0f ms of %s (goal under 300 ms)"
              % (figures["start"], ", ".join("%.0f" % t for t in times)))

        # The menu as a script reaches it (the sound never started), as a
        # person reaches it with Enter (the sound on, no music: its output
        # paused), and with the music playing, which is no longer idle. Each
        # against about:blank just before it, in the same browser.
        print("whole browser, %d s each, against about:blank just before in the same browser:"
              % IDLE_SECONDS)
        idle = []
        for what, key in (("idle in the menu, no key typed", None),
                          ("idle in the menu after Enter (no music)", ("Enter", "Enter", 13)),
                          ("in the menu with the music playing", ("4", "Digit4", 52))):
            browser.navigate("about:blank")
            time.sleep(5)  # the last page and its process are gone
            blank = whole_browser_cpu(browser, IDLE_SECONDS)
            if key is None:
                browser.navigate(server.url("index.html?keys=Enter"))
                browser.wait_for("window.vellorum && "
                                 "vellorum.messages.some(m => m.kind === 'script')", 20)
            else:
                browser.navigate(server.url("index.html"))
                browser.wait_for("window.vellorum && vellorum.firstPicture > 0", 20)
                press(browser, *key)
                browser.wait_for("vellorum.soundState() !== 'none'", 20)
            settle(browser)
            used = whole_browser_cpu(browser, IDLE_SECONDS)
            music = key is not None and key[0] == "4"
            print("  %-42s %.2f%% against %.2f%%: the page adds %.2f%% of one core%s"
                  % (what, used, blank, used - blank, "" if music else " (goal under 3%)"))
            if not music:
                idle.append(used - blank)
        figures["idle"] = max(idle)

        browser.navigate(server.url("index.html?keys=" + urllib.parse.quote(MOSAIC)))
        browser.wait_for("window.vellorum && vellorum.shots.after", 30)
        before, after = browser.evaluate("[vellorum.shots.before.stats, vellorum.shots.after.stats]")
        shown = after["picturesShown"] - before["picturesShown"]
        lost = after["picturesLost"] - before["picturesLost"]
        late = after["browserLate"] - before["browserLate"]
        figures["dropped"] = lost + late
        print("mosaic transition and after, 55 frames: %d pictures shown, %d replaced before "
              "the browser showed them, %d animation frames late (goal: none dropped)"
              % (shown, lost, late))
        figures["lost"] = after["picturesLost"]
        print("the whole run from the start: %d pictures shown, %d replaced before the browser "
              "showed them (goal: none)" % (after["picturesShown"], after["picturesLost"]))
    finally:
        browser.close()
        server.close()
        if photographs:
            photographs.close()
        shutil.rmtree(work, ignore_errors=True)
    ok = (figures["download"] <= 400 * 1024 and figures["start"] < 300 and figures["idle"] < 3
          and figures["dropped"] == 0 and figures["lost"] == 0
          and all(a and b for a, b in figures["network"])
          and all(t <= 1.3 for t in figures["slides"]))
    print("all goals met" if ok else "a goal was missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
