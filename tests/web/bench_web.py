"""Figures of the web build, measured in Debian's headless chromium on this
machine: the download, the start, the processor with the page idle in the
menu against about:blank in the same browser, and the frames of a mosaic
transition. Usage: python3 tests/web/bench_web.py BUILD_DIR  (make bench-web)"""

import gzip
import os
import statistics
import sys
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


def download_bytes():
    total = raw = 0
    for name in ("index.html", "page.js", "vellorum.js", "vellorum.wasm"):
        with open(os.path.join(PAGE, name), "rb") as f:
            data = f.read()
        size = len(gzip.compress(data, 9))
        print("  %-14s %7d bytes gzip, %7d bytes as they are" % (name, size, len(data)))
        total += size
        raw += len(data)
    print("  total          %7d bytes gzip, %7d bytes as they are" % (total, raw))
    return total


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
    try:
        print("download, html + js + wasm without the report and module:")
        figures["download"] = download_bytes()
        print("  (%.0f KB gzip; goal at most 400 KB)" % (figures["download"] / 1024))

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
    finally:
        browser.close()
        server.close()
    ok = (figures["download"] <= 400 * 1024 and figures["start"] < 300 and figures["idle"] < 3
          and figures["dropped"] == 0)
    print("all goals met" if ok else "a goal was missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
