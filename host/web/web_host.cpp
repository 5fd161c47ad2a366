#include "host/web/web_host.h"

#include "host/host_common.h"
#include "lib/file_names.h"

#include <emscripten.h>

#include "dataset/photo_record.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

// The page's side of the host: page.js fills Module.page with these.
// clang-format off
EM_JS(void, pagePresent, (const void* rgba, int width, int height), {
    Module.page.present(rgba, width, height);
});
EM_JS(void, pageShot, (const char* name, double frame), {
    Module.page.shot(UTF8ToString(name), frame);
});
EM_JS(void, pageSound, (const int16_t* stereo, int frames), {
    Module.page.sound(stereo, frames);
});
EM_JS(void, pageSoundQuiet, (int quiet), {
    Module.page.soundQuiet(quiet !== 0);
});
EM_JS(void, pageMessage, (const char* kind, const char* text), {
    Module.page.message(UTF8ToString(kind), UTF8ToString(text));
});
EM_JS(void, pageConsole, (const char* text), {
    Module.page.console(UTF8ToString(text));
});
EM_JS(double, pageClock, (), {
    return Module.page.clock;
});
// Yields to the browser until its next animation frame; returns that frame's
// time. A hidden page gets no animation frames and its timers are slowed to
// one a second: there the sound output's ticks (page.tick) stand in, so that
// the machine and its music go on behind another tab.
EM_ASYNC_JS(double, nextAnimationFrame, (), {
    return await new Promise(resolve => {
        const done = time => {
            cancelAnimationFrame(frame);
            Module.page.tick = null;
            Module.page.clock = time;
            resolve(time);
        };
        const frame = requestAnimationFrame(done);
        Module.page.tick = () => done(performance.now());
    });
});
// Yields to the browser until the page clock reaches `when` or a key comes,
// whichever is first; returns the page clock then. Timers, unlike animation
// frames, do not make the browser draw frames of its own.
EM_ASYNC_JS(double, sleepUntilOrKey, (double when), {
    return await new Promise(resolve => {
        const wake = () => {
            clearTimeout(timer);
            Module.page.wake = null;
            Module.page.tick = null;
            Module.page.clock = performance.now();
            resolve(Module.page.clock);
        };
        const timer = setTimeout(wake, Math.max(0, when - performance.now()));
        Module.page.wake = wake;
        Module.page.tick = wake;
    });
});
// The files of a report published on the web arrive as the program reads
// them (page.js): whether these bytes of the file are in place, and waiting
// until they are. Neither is ever asked of a file the page holds whole.
EM_JS(int, pageFileReady, (const char* path, double offset, double count), {
    return Module.page.fileReady(UTF8ToString(path), offset, count) ? 1 : 0;
});
EM_ASYNC_JS(void, pageFileWait, (const char* path, double offset, double count), {
    await Module.page.fileWait(UTF8ToString(path), offset, count);
});
// Bytes the program is likely to read next: fetched once nothing it waits
// for is on its way.
EM_JS(void, pageFileSoon, (const char* path, double offset, double count), {
    Module.page.fileSoon(UTF8ToString(path), offset, count);
});
// clang-format on

namespace host {
namespace {

// What the page's exports at the end of this file reach: the page calls
// them with their own arguments alone, and the figures and the page's sound
// output outlast each run's WebHost.
WebStats stats;

// Keys the page typed, taken by the machine at its next retrace. Sixteen
// is more than a person types in one frame; the BIOS holds fifteen anyway.
constexpr int KeyQueueSize = 16;
PcKey keyQueue[KeyQueueSize];
int keysQueued = 0;

bool soundWanted = false;

constexpr double FrameMs = 1000.0 / 60.0;
// Far behind (the tab was hidden, the machine was suspended): the clock
// starts afresh rather than rushing to catch up.
constexpr double RebaseAfterMs = 100.0;
// Retraces are placed half a frame away from the browser's frames, so that
// the small jitter of animation frames never shows one picture twice.
constexpr double PhaseMs = FrameMs / 2;
// A picture that stood still this many frames counts as idle: the machine
// then runs on a timer, a few frames at each wake, and no longer asks the
// browser for animation frames (which cost it a frame of its own each time).
constexpr int IdleAfterFrames = 6;
constexpr double IdleWakeMs = 50.0;
// Half a second of silence pauses the page's sound output (an AudioWorklet
// costs the browser its audio thread even when it plays zeros); the first
// sound after it resumes the output.
constexpr uint64_t QuietAfterFrames = 22050;
// While a slide show's photo is revealed, the ones after it in its list are
// fetched, so that the next key finds them in place.
constexpr size_t PhotosAhead = 2;

// Photo `number` (from 1) of the photo file at `path`, fetched ahead.
void fetchPhotoSoon(const char* path, unsigned number) {
    pageFileSoon(path, (static_cast<double>(number) - 1) * data::PhotoRecordBytes,
                 data::PhotoRecordBytes);
}

} // namespace

WebHost::WebHost(const KeyScript& script, const char* photoFile,
                 std::vector<std::vector<uint8_t>> slideShows)
    : script_(script), scripted_(!script.empty()), photoFile_(photoFile),
      slideShows_(std::move(slideShows)), picture_(std::make_unique<platform::Picture>()),
      rgba_(platform::Picture::MaxWidth * platform::Picture::MaxHeight) {
    stats = WebStats{};
    keysQueued = 0;
}

WebHost::~WebHost() = default;

void WebHost::endTurn() {
    if (changedThisTurn_ > 1) stats.picturesLost += static_cast<uint64_t>(changedThisTurn_ - 1);
    changedThisTurn_ = 0;
    double busy = emscripten_get_now() - turnStart_;
    stats.busiestTurnMs = std::max(stats.busiestTurnMs, busy);
}

void WebHost::pace(platform::Machine& machine) {
    const double virtualMs = static_cast<double>(machine.timePicoseconds()) / 1e9;
    double clock = pageClock();
    if (!paced_) {
        paced_ = true;
        origin_ = clock - virtualMs - PhaseMs;
        turnStart_ = emscripten_get_now();
    }
    while (origin_ + virtualMs > clock) {
        endTurn();
        const double before = clock;
        // With the sound playing the page needs its sound every frame;
        // without, an idle machine may run a few frames behind until a key
        // comes.
        if (!idle() || (soundOn_ && !soundQuiet_))
            clock = idle() ? sleepUntilOrKey(origin_ + virtualMs) : nextAnimationFrame();
        else
            clock = sleepUntilOrKey(origin_ + virtualMs + IdleWakeMs);
        turnStart_ = emscripten_get_now();
        if (!idle() && clock - before > FrameMs * 1.5 && clock - before < RebaseAfterMs)
            ++stats.browserLate;
        if (webStopWanted()) machine.stop(ExitRestarted);
    }
    if (clock - (origin_ + virtualMs) > RebaseAfterMs) origin_ = clock - virtualMs - PhaseMs;
}

bool WebHost::idle() const {
    return unchangedFrames_ >= IdleAfterFrames;
}

void WebHost::present(platform::Machine& machine, bool force) {
    if (!force && shownOnce_ && !machine.pictureChanged()) {
        ++unchangedFrames_;
        return;
    }
    if (idle()) {
        // Moving again: this retrace becomes the current one, and the
        // frames go by the browser's animation frames from here on.
        origin_ = pageClock() - static_cast<double>(machine.timePicoseconds()) / 1e9 - PhaseMs;
    }
    unchangedFrames_ = 0;
    if (changedThisTurn_ > 0) {
        // One picture a browser turn: a second would replace the first before
        // the browser drew it. The machine waits for the next animation
        // frame and keeps to the browser's frames from there.
        endTurn();
        const double clock = nextAnimationFrame();
        turnStart_ = emscripten_get_now();
        origin_ = clock - static_cast<double>(machine.timePicoseconds()) / 1e9 - PhaseMs;
    }
    machine.scanout(*picture_);
    const platform::Picture& picture = *picture_;
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    // 0x00RRGGBB to the canvas's R, G, B, A bytes.
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = picture.pixels[i];
        rgba_[i] = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    pagePresent(rgba_.data(), picture.width, picture.height);
    if (!shownOnce_) stats.firstPictureMs = emscripten_get_now();
    shownOnce_ = true;
    ++changedThisTurn_;
    ++stats.picturesShown;
}

void WebHost::takeKeys(platform::Machine& machine) {
    for (int i = 0; i < keysQueued; ++i)
        machine.pressKey(keyQueue[i].scanCode, keyQueue[i].character);
    keysQueued = 0;
}

void WebHost::playSound(platform::Machine& machine) {
    const uint64_t due = sampleFramesAt(machine.timePicoseconds());
    if (!soundWanted) {
        soundOn_ = false;
        return;
    }
    if (!soundOn_) {
        // The sound starts now; what went before was never heard.
        soundOn_ = true;
        soundQuiet_ = false;
        silentFrames_ = 0;
        soundFrames_ = due;
        sound_.resize(4096 * 2);
    }
    while (soundFrames_ < due) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(due - soundFrames_, 4096));
        machine.renderAudio(sound_.data(), count);
        soundFrames_ += count;
        const auto end = sound_.begin() + static_cast<std::ptrdiff_t>(count * 2);
        const bool silent = std::all_of(sound_.begin(), end, [](int16_t s) { return s == 0; });
        silentFrames_ = silent ? silentFrames_ + count : 0;
        if (!silent && soundQuiet_) {
            soundQuiet_ = false;
            pageSoundQuiet(0);
        }
        if (soundQuiet_) continue;
        pageSound(sound_.data(), static_cast<int>(count));
        if (silentFrames_ >= QuietAfterFrames) {
            soundQuiet_ = true;
            pageSoundQuiet(1);
        }
    }
}

void WebHost::onRetrace(platform::Machine& machine, uint64_t frame) {
    ++stats.framesEmulated;
    pace(machine);
    // The order of the headless host: the picture (and a shot of it), then
    // the tokens due at this retrace.
    const ScriptToken* shot = script_.dueShot();
    present(machine, shot != nullptr);
    if (shot != nullptr) {
        pageShot(std::string(shot->name).c_str(), static_cast<double>(frame));
        script_.shotTaken(machine);
    }
    script_.use(machine, true);
    takeKeys(machine);
    playSound(machine);
}

void WebHost::onKeyWanted(platform::Machine& machine) {
    if (!firstPhotosAsked_) {
        firstPhotosAsked_ = true;
        askFirstPhotos(machine);
    }
    if (script_.use(machine, false) || !scripted_ || !script_.usedUp() || toldScriptEnded_) return;
    toldScriptEnded_ = true;
    pageMessage("script", "The key script has ended; the keyboard is yours.");
}

// The program spends some forty frames between the Enter that opens a slide
// show and its first read of the photo file (the menu fades out, the photo
// screen is set up), less than a slow network takes to bring a photo. So
// once the program first waits for a key, the first photo of each slide
// show is fetched while nothing else is, top row first.
void WebHost::askFirstPhotos(platform::Machine& machine) {
    char path[PATH_MAX];
    if (!filenames::find(machine.config().currentDirectory.c_str(), photoFile_, path)) return;
    for (const std::vector<uint8_t>& show : slideShows_)
        if (!show.empty()) fetchPhotoSoon(path, show[0]);
}

void WebHost::onConsoleOutput(const uint8_t* text, size_t count) {
    consoleLine_ += console_.convert(text, count);
    for (size_t end = consoleLine_.find('\n'); end != std::string::npos;
         end = consoleLine_.find('\n')) {
        pageConsole(consoleLine_.substr(0, end).c_str());
        consoleLine_.erase(0, end + 1);
    }
}

void WebHost::flushConsole() {
    consoleLine_ += console_.flush();
    if (!consoleLine_.empty()) pageConsole(consoleLine_.c_str());
    consoleLine_.clear();
}

void WebHost::onDiagnostic(const char* line) {
    pageMessage("error", line);
}

void WebHost::onFileRead(const char* path, uint64_t offset, size_t count) {
    const double at = static_cast<double>(offset);
    if (!pageFileReady(path, at, static_cast<double>(count))) {
        pageFileWait(path, at, static_cast<double>(count));
        // Waiting is not the machine's work: the turn starts afresh.
        turnStart_ = emscripten_get_now();
        // The page asked for another run meanwhile: this one reads no further.
        if (webStopWanted()) platform::current().stop(ExitRestarted);
    }
    const char* slash = std::strrchr(path, '/');
    if (!filenames::same(slash ? slash + 1 : path, photoFile_) ||
        offset % data::PhotoRecordBytes != 0)
        return;
    // A record's first read: the photos that follow it in the lists that
    // show it come next.
    const unsigned photo = static_cast<unsigned>(offset / data::PhotoRecordBytes) + 1;
    for (const std::vector<uint8_t>& show : slideShows_)
        for (size_t at = 0; at < show.size(); ++at) {
            if (show[at] != photo) continue;
            for (size_t ahead = 1; ahead <= PhotosAhead && at + ahead < show.size(); ++ahead)
                fetchPhotoSoon(path, show[at + ahead]);
        }
}

} // namespace host

extern "C" {

// A key from the page by its USB HID usage (the scan codes SDL uses too) and
// the modifiers (bit 0 Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock).
// Returns 1 when the PC keyboard has that key, so the page keeps it from the browser.
EMSCRIPTEN_KEEPALIVE int vellorum_key(int usage, int modifiers) {
    host::KeyModifiers mods;
    mods.shift = (modifiers & 1) != 0;
    mods.ctrl = (modifiers & 2) != 0;
    mods.alt = (modifiers & 4) != 0;
    mods.capsLock = (modifiers & 8) != 0;
    mods.numLock = (modifiers & 16) != 0;
    auto key = host::pcKeyBySdlScancode(usage, mods);
    if (!key) return 0;
    if (host::keysQueued < host::KeyQueueSize) host::keyQueue[host::keysQueued++] = *key;
    return 1;
}

// The page has started (1) or stopped (0) its sound output.
EMSCRIPTEN_KEEPALIVE void vellorum_sound(int on) {
    host::soundWanted = on != 0;
}

// The run's statistics, by number (see WebStats).
EMSCRIPTEN_KEEPALIVE double vellorum_stat(int which) {
    const host::WebStats& s = host::stats;
    switch (which) {
    case 0:
        return static_cast<double>(s.framesEmulated);
    case 1:
        return static_cast<double>(s.picturesShown);
    case 2:
        return static_cast<double>(s.picturesLost);
    case 3:
        return static_cast<double>(s.browserLate);
    case 4:
        return s.firstPictureMs;
    case 5:
        return s.busiestTurnMs;
    default:
        return 0;
    }
}

} // extern "C"
