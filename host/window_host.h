// The window host: an SDL2 window at 4:3 and an SDL audio device. Pictures are
// shown when virtual time reaches real time, sleeping in between; keys go to
// the program at the next retrace.
#pragma once
#include "host/host_common.h"
#include "host/notice.h"
#include "host/options.h"
#include "host/scaler.h"
#include "host/x11_picture.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace host {

class WindowHost : public ConsoleHost {
  public:
    static constexpr int32_t FullGain = 1 << 15;
    static constexpr int VolumeStep = 10;

    explicit WindowHost(const Options& options);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Opens the window, and the sound device unless --no-sound. A missing
    // display fails; a missing sound device only warns (soundOpen() is false).
    // `title`: the report's, shown in the title bar beside the program's name.
    bool open(std::string& error, const std::string& title = "");
    bool soundOpen() const { return audioDevice_ != 0; }
    // The machine whose sound the device pulls; set before the run starts.
    void attach(platform::Machine* machine) { machine_ = machine; }
    // Stops the sound device and closes the window.
    void close();

    void onRetrace(platform::Machine& machine, uint64_t frame) override;

    // After the program ended: keep the last picture until a key or the close
    // button. Returns once dismissed (time goes on meanwhile, so the cursor blinks).
    void lingerAfterExit(int programStatus);

    RunStats stats() const;

  private:
    static void audioCallback(void* self, uint8_t* stream, int length);
    void handleEvents(platform::Machine& machine);
    // Whether the display may have sent something since the last look;
    // cheaper than asking SDL, which reads from the display connection.
    bool eventsMayWait();
    // Sleeps until `when` (monotonic nanoseconds), noting whether the
    // display sent something meanwhile. Where it does and `eventsFrom` is
    // before `when`, the sleep ends at `eventsFrom` instead (at once if that
    // has passed); true when it ended so.
    bool sleepUntil(int64_t when, int64_t eventsFrom = INT64_MAX);
    void takePicture(platform::Machine& machine);
    // A `notBefore` (monotonic nanoseconds) holds the frame back until then
    // where the X server can; elsewhere it is shown at once.
    void present(platform::Machine& machine, bool rescan, int64_t notBefore = 0);
    // Shows the picture through X11 shared memory when it can (a whole
    // factor, no notice on show), enlarged by whichever side costs less
    // there; false leaves it to the window surface.
    bool presentThroughServer(int64_t notBefore);
    // Whether the next frame can be made at once and held back in the X
    // server until its time, instead of sleeping until then.
    bool mayMakeAhead() const;
    void toggleFullscreen();
    void showNotice(std::string text, bool lasting = false, NoticePlace place = NoticePlace::Top);
    // The notice looks different now from what the window shows.
    bool noticeChanged(int64_t now) const;
    void saveScreenshot(uint64_t frame);
    void openSound();
    // F8..F10 and the keyboard's own volume keys; false for other keys.
    bool handleVolumeKey(int scancode, bool repeat);
    // After the Pause key: keeps the machine still (no retrace, no sound)
    // until Pause again, the window kept up meanwhile.
    void holdWhilePaused(platform::Machine& machine);
    // Ends the run with this exit status (the window closed, a stop signal).
    [[noreturn]] void endRun(platform::Machine& machine, int status);
    int closedStatus() const;

    Options options_;
    SDL_Window* window_ = nullptr;
    uint32_t audioDevice_ = 0;
    bool audioStarted_ = false;
    int audioBufferFrames_ = 1024;
    std::atomic<platform::Machine*> machine_{nullptr};
    std::atomic<int64_t> lastAudioPull_{0};
    std::atomic<uint64_t> audioUnderruns_{0};
    int volume_ = 100;
    bool muted_ = false;
    std::atomic<int32_t> gain_{FullGain}; // what the sound is multiplied by, of FullGain

    // The newest picture, and the one before it (the buffer the next is scanned into).
    // They lie in pictureStore_, or in memory shared with the X server.
    std::unique_ptr<platform::Picture[]> pictureStore_;
    platform::Picture* picture_ = nullptr;
    platform::Picture* previous_ = nullptr;
    // Source rows that changed since the window was last sent them.
    int dirtyFirst_ = INT_MAX;
    int dirtyLast_ = -1;
    bool havePicture_ = false;
    bool repaint_ = true;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    Scaler scaler_;
    std::unique_ptr<X11Picture> x11Picture_;
    bool onServer_ = false; // the window shows what went through x11Picture_ last
    std::vector<uint32_t> staging_;
    Notice notice_;
    // The notice as the window shows it.
    std::string drawnNotice_;
    int drawnNoticeOpacity_ = 0;
    Rect drawnNoticeArea_;

    int displayConnection_ = -1; // the X11 socket, when that is the display
    void* display_ = nullptr;    // the X11 Display
    int framesSinceEvents_ = 0;
    bool displayReadable_ = true;
    bool paced_ = false;
    bool paused_ = false;
    bool droppedLast_ = false;
    // Frames made since the last wake, ahead of their time; after a key
    // ended a sleep early, as many as make no more ahead before the next.
    int madeAhead_ = 0;
    int64_t aheadShownAt_ = 0; // when the next such frame is shown
    int64_t realOrigin_ = 0;   // real time (ns) at virtual time zero
    int64_t wokeAt_ = 0;
    RunStats stats_;

    bool lingering_ = false;
    bool dismissed_ = false;
    int programStatus_ = 0;
    bool stoppedByHost_ = false;
};

// Runs the program in a window with these options; returns the exit status.
// `title`: the report's, for the title bar.
int runWindow(const Options& options, const ProgramEntryPoints& program,
              const std::string& title = "");

} // namespace host
