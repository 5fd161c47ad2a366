#include "host/window_host.h"

#include "host/image_file.h"
#include "host/notice.h"
#include "host/pc_keys.h"
#include "host/screenshot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstring>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

void sleepUntil(int64_t when) {
    timespec until{static_cast<time_t>(when / 1'000'000'000),
                   static_cast<long>(when % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// The loudness follows the square of the level, which the ear hears as
// steps of about equal size.
int32_t volumeGain(int level) {
    return level * level * WindowHost::FullGain / 10000;
}

constexpr int BaseWidth = 640;
constexpr int BaseHeight = 480;
// Far behind (the machine was suspended, the window dragged): real time
// starts afresh rather than rushing to catch up.
constexpr int64_t RebaseAfterNanoseconds = 100'000'000;

// The program as the window runs it: its own entry, then, once the program
// has ended, the final screen kept on show.
class RunThenLinger final : public platform::Program {
  public:
    RunThenLinger(const ProgramEntryPoints& program, WindowHost& host)
        : program_(program.load, program.entry), host_(host) {}

    void load() override { program_.load(); }
    void entry() override {
        try {
            program_.entry();
        } catch (const platform::ProgramExit& exit) {
            host_.lingerAfterExit(exit.status);
            throw;
        }
    }

  private:
    platform::ProgramFunctions program_;
    WindowHost& host_;
};

// ALSA reports a missing sound card in several lines of its own on standard
// error before SDL gives up on it; the host says what matters in one line, so
// while the sound device is looked for, standard error goes nowhere.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

} // namespace

WindowHost::WindowHost(const Options& options)
    : options_(options), volume_(options.volume), gain_(volumeGain(options.volume)),
      pictureStore_(std::make_unique<platform::Picture[]>(2)), picture_(&pictureStore_[0]),
      previous_(&pictureStore_[1]) {}

WindowHost::~WindowHost() {
    close();
}

bool WindowHost::open(std::string& error, const std::string& title) {
    // The window surface over X11 shared memory costs a fraction of what a
    // software OpenGL renderer does; the environment can still ask for more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM are the host's own (catchStopSignals): SDL would
    // turn them into the close button's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL falls back on an invisible off-screen driver when there is no
    // display; a window nobody sees is no window. Ask only for real ones,
    // unless the user named a driver.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        std::string drivers;
        if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != 0) drivers += "x11,";
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && *w != 0)
            drivers += "wayland,";
        drivers += "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: no display (") + SDL_GetError() +
                "); to run without one, use --headless";
        return false;
    }
    int scale = std::max(options_.scale, 1);
    if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = fittingScale(options_.scale, usable.w, usable.h);
        if (options_.scale > scale)
            hostMessage("--scale %d does not fit the desktop (%dx%d); %d instead", options_.scale,
                        usable.w, usable.h, scale);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string caption = title.empty() ? "Vellorum" : title + " \u2014 Vellorum";
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               BaseWidth * scale, BaseHeight * scale, flags);
    if (window_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); to run without one, use --headless";
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, BaseWidth / 2, BaseHeight / 2);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        display_ = wm.info.x11.display;
        displayConnection_ = ConnectionNumber(wm.info.x11.display);
        x11Picture_ = X11Picture::open(display_, wm.info.x11.window);
        if (x11Picture_ != nullptr) {
            picture_ = &x11Picture_->picture(0);
            previous_ = &x11Picture_->picture(1);
            pictureStore_.reset();
        }
    }
#endif

    if (!options_.noSound) openSound();
    return true;
}

void WindowHost::openSound() {
    std::string failure;
    {
        QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            want.freq = platform::AudioSampleRate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = static_cast<Uint16>(audioBufferFrames_); // about 23 ms
            want.callback = &WindowHost::audioCallback;
            want.userdata = this;
            SDL_AudioSpec have{};
            audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audioDevice_ == 0)
                failure = SDL_GetError();
            else
                audioBufferFrames_ = have.samples;
        }
    }
    if (audioDevice_ == 0)
        hostMessage("no sound device (%s); going on without sound (--no-sound to not try)",
                    failure.c_str());
}

void WindowHost::close() {
    if (audioDevice_ != 0) {
        // Waits for a running callback: the machine is not pulled from again.
        SDL_CloseAudioDevice(audioDevice_);
        audioDevice_ = 0;
    }
    machine_ = nullptr;
    if (x11Picture_ != nullptr) {
        if (options_.stats) {
            hostMessage("window picture enlarged %s", x11Picture_->choice().c_str());
            const int frames = x11Picture_->framesAWake();
            hostMessage("window frames made at a wake %d%s", frames,
                        frames > 1 ? ", the later held back in the X server until their time" : "");
        }
        // The pictures go with the shared memory.
        havePicture_ = false;
        picture_ = previous_ = nullptr;
        x11Picture_.reset();
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
    }
}

void WindowHost::audioCallback(void* userdata, uint8_t* stream, int length) {
    auto* self = static_cast<WindowHost*>(userdata);
    int64_t now = monotonicNow();
    int64_t last = self->lastAudioPull_.exchange(now);
    // The device asks every buffer; a gap of two buffers means it ran dry.
    int64_t buffer = int64_t{self->audioBufferFrames_} * 1'000'000'000 / platform::AudioSampleRate;
    if (last != 0 && now - last > 2 * buffer) self->audioUnderruns_.fetch_add(1);
    platform::Machine* machine = self->machine_.load();
    if (machine == nullptr) {
        std::fill(stream, stream + length, uint8_t{0});
        return;
    }
    auto* samples = reinterpret_cast<int16_t*>(stream);
    const size_t count = static_cast<size_t>(length) / 2;
    machine->renderAudio(samples, count / 2);
    const int32_t gain = self->gain_.load(std::memory_order_relaxed);
    if (gain == FullGain) return;
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * gain / FullGain);
}

RunStats WindowHost::stats() const {
    RunStats stats = stats_;
    stats.audioUnderruns = audioUnderruns_.load();
    return stats;
}

void WindowHost::endRun(platform::Machine& machine, int status) {
    stoppedByHost_ = true;
    machine.stop(status);
}

int WindowHost::closedStatus() const {
    // Closing the window is the way to quit: as good as the program's own end.
    return lingering_ ? programStatus_ : 0;
}

void WindowHost::showNotice(std::string text, bool lasting, NoticePlace place) {
    notice_.show(std::move(text), monotonicNow(), lasting, place);
}

void WindowHost::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaint_ = true;
    if (!full) showNotice("full screen: F11 to leave");
}

void WindowHost::saveScreenshot(uint64_t frame) {
    if (!havePicture_) return;
    char cwd[PATH_MAX];
    const std::string folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    const ScreenshotResult shot = host::saveScreenshot(folder, *picture_, frame);
    hostMessage("%s", shot.message.c_str());
    showNotice(shot.notice);
}

bool WindowHost::handleVolumeKey(int scancode, bool repeat) {
    int level = volume_;
    switch (scancode) {
    case SDL_SCANCODE_F8:
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
        if (!repeat) muted_ = !muted_;
        break;
    case SDL_SCANCODE_F9:
    case SDL_SCANCODE_VOLUMEDOWN:
        level = std::max(0, (volume_ - 1) / VolumeStep * VolumeStep);
        muted_ = false;
        break;
    case SDL_SCANCODE_F10:
    case SDL_SCANCODE_VOLUMEUP:
        level = std::min(100, volume_ / VolumeStep * VolumeStep + VolumeStep);
        muted_ = false;
        break;
    default:
        return false;
    }
    volume_ = level;
    gain_ = muted_ ? 0 : volumeGain(volume_);
    std::string text =
        muted_ ? "sound off (F8 turns it on)" : "volume " + std::to_string(volume_) + "%";
    if (audioDevice_ == 0) text += options_.noSound ? " (--no-sound)" : " (no sound device)";
    showNotice(text);
    return true;
}

void WindowHost::holdWhilePaused(platform::Machine& machine) {
    if (!paused_) return;
    const int64_t start = monotonicNow();
    if (audioDevice_ != 0) SDL_PauseAudioDevice(audioDevice_, 1);
    // The picture of this very retrace stays on show.
    if (machine.pictureChanged() || repaint_) present(machine, true);
    while (paused_) {
        const int64_t now = monotonicNow();
        if (notice_.opacity(now) == 0 || notice_.text().empty()) showNotice("paused", true);
        if (repaint_ || noticeChanged(now)) present(machine, false);
        // Wakes for the next event, or in time for a notice's next fading step.
        SDL_WaitEventTimeout(nullptr, 30);
        handleEvents(machine);
    }
    if (notice_.text() == "paused") notice_.clear();
    const int64_t held = monotonicNow() - start;
    // The machine's time did not pass meanwhile: real time is taken up
    // where it stood, and nothing is late for the pause (nor is the frame
    // made after a key that paused shown early: it keeps its time too).
    realOrigin_ += held;
    wokeAt_ += held;
    aheadShownAt_ += held;
    if (audioDevice_ != 0) SDL_PauseAudioDevice(audioDevice_, 0);
}

bool WindowHost::eventsMayWait() {
    // SDL is asked anyway now and then, for what it makes up by itself.
    if (displayConnection_ < 0 || ++framesSinceEvents_ >= 15) return true;
    if (displayReadable_) return true;
    // Already in SDL's queue (SDL_WaitEventTimeout puts them there).
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    // Events read along with a reply wait in Xlib's queue.
    if (QLength(static_cast<Display*>(display_)) > 0) return true;
#endif
    return false;
}

bool WindowHost::sleepUntil(int64_t when, int64_t eventsFrom) {
    displayReadable_ = false;
    if (displayConnection_ < 0) {
        host::sleepUntil(when);
        return false;
    }
    pollfd connection{displayConnection_, POLLIN, 0};
    // The sleep watches the display connection as well: one call both waits
    // and tells whether events came, where asking SDL would cost another.
    // (The X server answers the frames' requests on a connection of their
    // own, which would end the sleep early every frame.)
    int64_t left = when - monotonicNow();
    while (left > 0) {
        timespec timeout{static_cast<time_t>(left / 1'000'000'000),
                         static_cast<long>(left % 1'000'000'000)};
        int ready = ::ppoll(&connection, 1, &timeout, nullptr);
        if (ready > 0) {
            displayReadable_ = true;
            if (eventsFrom < when) {
                host::sleepUntil(eventsFrom);
                return true;
            }
            host::sleepUntil(when);
            return false;
        }
        if (ready == 0) return false;
        left = when - monotonicNow(); // interrupted
    }
    connection.revents = 0;
    displayReadable_ = ::poll(&connection, 1, 0) > 0;
    return false;
}

void WindowHost::handleEvents(platform::Machine& machine) {
    if (int signal = stopSignal(); signal != 0) endRun(machine, 128 + signal);
    if (!eventsMayWait()) return;
    framesSinceEvents_ = 0;
    displayReadable_ = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            endRun(machine, closedStatus());
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                endRun(machine, closedStatus());
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                repaint_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            bool alt = (key.mod & KMOD_ALT) != 0;
            if ((key.scancode == SDL_SCANCODE_RETURN && alt) || key.scancode == SDL_SCANCODE_F11) {
                if (event.key.repeat == 0) toggleFullscreen();
                break;
            }
            if (key.scancode == SDL_SCANCODE_F12) {
                if (event.key.repeat == 0) saveScreenshot(machine.frame());
                break;
            }
            if (key.scancode == SDL_SCANCODE_F7) {
                if (event.key.repeat == 0) {
                    options_.smooth = !options_.smooth;
                    repaint_ = true;
                    showNotice(options_.smooth ? "smooth 4:3 fit (F7: whole multiples)"
                                               : "whole multiples (F7: smooth 4:3 fit)");
                }
                break;
            }
            if (key.scancode == SDL_SCANCODE_PAUSE) {
                if (event.key.repeat == 0) paused_ = !paused_;
                break;
            }
            if (handleVolumeKey(key.scancode, event.key.repeat != 0)) break;
            KeyModifiers mods;
            mods.shift = (key.mod & KMOD_SHIFT) != 0;
            mods.ctrl = (key.mod & KMOD_CTRL) != 0;
            mods.alt = alt;
            mods.capsLock = (key.mod & KMOD_CAPS) != 0;
            mods.numLock = (key.mod & KMOD_NUM) != 0;
            auto pc = pcKeyBySdlScancode(key.scancode, mods);
            if (!pc || paused_) break; // keys typed while paused are dropped
            if (lingering_) {
                dismissed_ = true;
                break;
            }
            // Held keys repeat, as the keyboard's typematic does.
            machine.pressKey(pc->scanCode, pc->character);
            break;
        }
        default:
            break;
        }
    }
}

namespace {

// The source rows that the target rows of `area` are made from, with a row
// to spare on either side for the blended rows between them.
void addSourceRows(const Rect& area, int sourceHeight, int targetHeight, int& first, int& last) {
    if (area.height <= 0 || targetHeight <= 0) return;
    const int top = static_cast<int>(int64_t{area.y} * sourceHeight / targetHeight) - 1;
    const int bottom =
        static_cast<int>((int64_t{area.y + area.height} * sourceHeight + targetHeight - 1) /
                         targetHeight) +
        1;
    first = std::min(first, std::max(top, 0));
    last = std::max(last, std::min(bottom, sourceHeight - 1));
}

bool rowsMeet(int first, int last, int otherFirst, int otherLast) {
    return first <= last && otherFirst <= otherLast && first <= otherLast && otherFirst <= last;
}

} // namespace

bool WindowHost::noticeChanged(int64_t now) const {
    const int opacity = notice_.opacity(now);
    if (opacity == 0) return drawnNoticeOpacity_ != 0;
    return opacity != drawnNoticeOpacity_ || notice_.text() != drawnNotice_;
}

void WindowHost::takePicture(platform::Machine& machine) {
    // Scanned into the older buffer, compared with the newer: only the rows
    // that differ are scaled and sent, and the buffers trade places instead
    // of the picture being copied.
    platform::Picture& fresh = *previous_;
    const platform::Picture& before = *picture_;
    if (x11Picture_ != nullptr) x11Picture_->beforeWriting(fresh);
    machine.scanout(fresh);
    int first = 0;
    int last = fresh.height - 1;
    if (havePicture_ && fresh.width == before.width && fresh.height == before.height) {
        const size_t rowBytes = static_cast<size_t>(fresh.width) * sizeof(uint32_t);
        auto same = [&](int row) {
            return std::memcmp(&fresh.pixels[row * fresh.width], &before.pixels[row * fresh.width],
                               rowBytes) == 0;
        };
        while (first <= last && same(first))
            ++first;
        while (last >= first && same(last))
            --last;
    } else {
        repaint_ = true;
    }
    std::swap(previous_, picture_);
    havePicture_ = true;
    if (first <= last) {
        dirtyFirst_ = std::min(dirtyFirst_, first);
        dirtyLast_ = std::max(dirtyLast_, last);
    }
}

bool WindowHost::presentThroughServer(int64_t notBefore) {
    if (x11Picture_ == nullptr || options_.smooth) return false;
    // Notices are drawn at the window's own resolution, over the picture.
    if (notice_.opacity(monotonicNow()) > 0) return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const platform::Picture& now = *picture_;
    const Rect fit = fitWholeMultiple(width, height);
    if (!X11Picture::takes(now.width, now.height, fit)) return false;
    const bool whole = repaint_ || !onServer_ || width != surfaceWidth_ || height != surfaceHeight_;
    if (!x11Picture_->show(now, dirtyFirst_, dirtyLast_, fit, whole, width, height, notBefore))
        return false;
    onServer_ = true;
    repaint_ = false;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    dirtyFirst_ = INT_MAX;
    dirtyLast_ = -1;
    drawnNotice_.clear();
    drawnNoticeOpacity_ = 0;
    drawnNoticeArea_ = {};
    return true;
}

void WindowHost::present(platform::Machine& machine, bool rescan, int64_t notBefore) {
    if (window_ == nullptr || picture_ == nullptr) return;
    if (rescan) takePicture(machine);
    if (!havePicture_) return;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    if (presentThroughServer(notBefore)) return;
    if (onServer_) {
        // The window surface's pixels are older than what the window shows,
        // and frames held back in the server would be shown over them.
        onServer_ = false;
        repaint_ = true;
        if (x11Picture_ != nullptr) x11Picture_->finishShowing();
    }
    // Nothing holds back what the surface shows: a frame made ahead waits
    // here for its time instead.
    if (notBefore > monotonicNow()) host::sleepUntil(notBefore);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    bool whole = repaint_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    repaint_ = false;

    Rect fit = options_.smooth ? fitFourByThree(surface->w, surface->h)
                               : fitWholeMultiple(surface->w, surface->h);
    if (fit.width == 0 || fit.height == 0) return;

    // The rows that changed since they were last sent.
    const platform::Picture& now = *picture_;
    int firstRow = whole ? 0 : dirtyFirst_;
    int lastRow = whole ? now.height - 1 : std::min(dirtyLast_, now.height - 1);
    dirtyFirst_ = INT_MAX;
    dirtyLast_ = -1;

    // The notice is drawn over freshly scaled rows only: when it changes, or
    // the picture changes under it, the rows under it (then and now) are
    // scaled again.
    const int64_t time = monotonicNow();
    const int opacity = notice_.opacity(time);
    const std::string noticeText = opacity > 0 ? notice_.text() : std::string();
    const Rect noticeArea = noticeRect(noticeText, fit.width, fit.height, notice_.place());
    int noticeFirst = now.height;
    int noticeLast = -1;
    addSourceRows(noticeArea, now.height, fit.height, noticeFirst, noticeLast);
    bool redrawNotice = whole || noticeChanged(time) || drawnNoticeArea_ != noticeArea ||
                        rowsMeet(firstRow, lastRow, noticeFirst, noticeLast);
    if (redrawNotice && !whole) {
        if (firstRow > lastRow) {
            firstRow = now.height;
            lastRow = -1;
        }
        addSourceRows(drawnNoticeArea_, now.height, fit.height, firstRow, lastRow);
        addSourceRows(noticeArea, now.height, fit.height, firstRow, lastRow);
    }
    if (firstRow > lastRow) return;

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        repaint_ = true; // what was to be sent is sent whole next time
        return;
    }
    uint8_t* corner = static_cast<uint8_t*>(surface->pixels) +
                      static_cast<ptrdiff_t>(fit.y) * surface->pitch +
                      static_cast<ptrdiff_t>(fit.x) * surface->format->BytesPerPixel;
    const SDL_PixelFormat* format = surface->format;
    const bool direct = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 &&
                        format->Gmask == 0x00FF00 && format->Bmask == 0x0000FF;
    uint32_t* target = reinterpret_cast<uint32_t*>(corner);
    int pitch = surface->pitch / 4;
    if (!direct) {
        staging_.resize(static_cast<size_t>(fit.width) * fit.height);
        target = staging_.data();
        pitch = fit.width;
    }
    Scaler::Rows rows = scaler_.scale(now.pixels, now.width, now.height, target, pitch, fit.width,
                                      fit.height, firstRow, lastRow);
    if (redrawNotice) {
        drawNotice(noticeText, opacity, target, pitch, fit.width, fit.height, notice_.place());
        drawnNotice_ = noticeText;
        drawnNoticeOpacity_ = opacity;
        drawnNoticeArea_ = noticeArea;
    }
    if (!direct) {
        SDL_ConvertPixels(fit.width, rows.end - rows.first, SDL_PIXELFORMAT_RGB888,
                          staging_.data() + static_cast<size_t>(rows.first) * fit.width,
                          fit.width * 4, format->format,
                          corner + static_cast<ptrdiff_t>(rows.first) * surface->pitch,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (rows.end > rows.first) {
        SDL_Rect rect{fit.x, fit.y + rows.first, fit.width, rows.end - rows.first};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
}

void WindowHost::onRetrace(platform::Machine& machine, uint64_t frame) {
    (void)frame;
    ++stats_.framesEmulated;
    const int64_t virtualNow = machine.timePicoseconds() / 1000;
    if (!paced_) {
        // The first picture sets the pace: the window's first surface takes
        // a while, and real time starts once it is on show.
        paced_ = true;
        present(machine, true);
        ++stats_.framesPresented;
        wokeAt_ = monotonicNow();
        realOrigin_ = wokeAt_ - virtualNow;
        if (audioDevice_ != 0 && !audioStarted_) {
            SDL_PauseAudioDevice(audioDevice_, 0);
            audioStarted_ = true;
        }
        handleEvents(machine);
        holdWhilePaused(machine);
        return;
    }
    int64_t now = monotonicNow();
    int64_t target = realOrigin_ + virtualNow;
    // The slowest frame is one frame's work, not a wake's.
    auto endFrameWork = [this] {
        const int64_t end = monotonicNow();
        stats_.slowestFrameNanoseconds = std::max(stats_.slowestFrameNanoseconds, end - wokeAt_);
        return end;
    };
    const double rate = machine.refreshRate();
    const int64_t frameNanoseconds = rate > 1.0 ? static_cast<int64_t>(1e9 / rate) : 16'666'667;

    if (now > target + RebaseAfterNanoseconds) {
        realOrigin_ = now - virtualNow;
        target = now;
        ++stats_.framesLate;
    } else if (now > target + frameNanoseconds && !droppedLast_) {
        // Dropped to catch up; never two in a row, so that a machine that
        // cannot keep up still shows every other picture.
        ++stats_.framesLate;
        droppedLast_ = true;
    } else {
        droppedLast_ = false;
        bool changed = machine.pictureChanged();
        if (changed || repaint_ || !havePicture_ || noticeChanged(monotonicNow()))
            present(machine, changed || !havePicture_, madeAhead_ > 0 ? aheadShownAt_ : 0);
        ++stats_.framesPresented;
        if (monotonicNow() > target) ++stats_.framesLate;
        if (mayMakeAhead()) {
            // The next frame is made now, without a sleep before it, and held
            // back in the X server until the time this sleep would have
            // ended: one wake for several frames.
            ++madeAhead_;
            aheadShownAt_ = target;
            wokeAt_ = endFrameWork();
            return;
        }
    }
    const bool madeAhead = madeAhead_ > 0;
    madeAhead_ = 0;
    endFrameWork();

    // A key (or whatever the display sent) is not to wait for the frames made
    // ahead to be shown: the next frame is made at once, so that the program
    // has the key now, and held back until the time this sleep would have
    // ended; the one after it waits for its own time. Not before the frame
    // whose image that one takes has been shown, which also keeps the
    // machine at most that many frames ahead.
    const int64_t eventsFrom =
        madeAhead ? target - x11Picture_->framesAWake() * frameNanoseconds : INT64_MAX;
    if (sleepUntil(target, eventsFrom)) {
        madeAhead_ = std::max(x11Picture_->framesAWake() - 1, 1);
        aheadShownAt_ = target;
    }
    wokeAt_ = monotonicNow();
    handleEvents(machine);
    holdWhilePaused(machine);
}

bool WindowHost::mayMakeAhead() const {
    // Only what goes through the server can be held back there; a notice or
    // the smooth fit sends the picture to the window surface, which leaves
    // onServer_ false.
    return x11Picture_ != nullptr && onServer_ && madeAhead_ + 1 < x11Picture_->framesAWake();
}

void WindowHost::lingerAfterExit(int programStatus) {
    if (stoppedByHost_ || window_ == nullptr) return; // closed or signalled, not ended
    lingering_ = true;
    programStatus_ = programStatus;
    // Below the credits, which fill the top of the screen.
    showNotice("the end: a key closes the window", true, NoticePlace::Bottom);
    while (!dismissed_)
        machine_.load()->runToNextRetrace();
}

int runWindow(const Options& options, const ProgramEntryPoints& program, const std::string& title) {
    WindowHost host(options);
    std::string error;
    if (!host.open(error, title)) {
        hostMessage("%s", error.c_str());
        return ExitHostFailed;
    }
    platform::MachineConfig config;
    config.gusPort = options.gusPort;
    config.currentDirectory = options.directory;
    config.renderSound = host.soundOpen();
    config.programBytes = program.imageBytes;
    int status = 0;
    {
        platform::Machine machine(host, config);
        host.attach(&machine);
        RunThenLinger lingering(program, host);
        status = machine.run(lingering);
        host.close();
    }
    host.flushConsole();
    if (options.stats) printStats(host.stats(), stderr);
    return status;
}

} // namespace host
