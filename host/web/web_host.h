// The web host: the machine in a browser page. Each retrace's picture goes to
// the page's canvas once the page's animation-frame clock reaches the
// retrace's virtual time; until then the program's wait yields to the
// browser. Keys come from the page, the sound goes to Web Audio once the page
// has started it (browsers allow that only after a key or a click). While the
// sound is silent the page's output is paused, so that a still picture
// without music costs the browser as little as one without sound.
#pragma once
#include "host/console_text.h"
#include "host/key_script.h"
#include "host/pc_keys.h"
#include "host/script_player.h"
#include "platform/machine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Frames and timing of a run, as the page's statistics show them.
struct WebStats {
    uint64_t framesEmulated = 0;
    uint64_t picturesShown = 0; // changed pictures sent to the canvas
    uint64_t picturesLost = 0;  // changed pictures replaced before the browser showed them
    uint64_t browserLate = 0;   // animation frames that came more than half a frame late
    double firstPictureMs = -1; // page clock at the first picture
    double busiestTurnMs = 0;   // the longest stretch the machine ran without yielding
};

class WebHost : public platform::Host {
  public:
    // `photoFile`: the name the program opens its photos by.
    // `slideShows`: the photo numbers each slide show shows (the loader's),
    // which are fetched ahead of the program's reads.
    WebHost(const KeyScript& script, const char* photoFile,
            std::vector<std::vector<uint8_t>> slideShows);
    ~WebHost() override;

    void onRetrace(platform::Machine& machine, uint64_t frame) override;
    void onKeyWanted(platform::Machine& machine) override;
    void onConsoleOutput(const uint8_t* text, size_t count) override;
    void onDiagnostic(const char* line) override;
    void onFileRead(const char* path, uint64_t offset, size_t count) override;

    // What the console transcript still holds, at the end of the run.
    void flushConsole();

  private:
    void pace(platform::Machine& machine);
    bool idle() const;
    void endTurn();
    void present(platform::Machine& machine, bool force);
    void takeKeys(platform::Machine& machine);
    void playSound(platform::Machine& machine);
    void askFirstPhotos(platform::Machine& machine);

    ScriptPlayer script_;
    bool scripted_ = false;
    bool toldScriptEnded_ = false;
    bool firstPhotosAsked_ = false;
    const char* photoFile_;
    std::vector<std::vector<uint8_t>> slideShows_;
    std::unique_ptr<platform::Picture> picture_;
    std::vector<uint32_t> rgba_;
    bool shownOnce_ = false;
    bool paced_ = false;
    double origin_ = 0; // page clock (ms) at virtual time zero
    int changedThisTurn_ = 0;
    int unchangedFrames_ = 0;
    double turnStart_ = 0;
    bool soundOn_ = false;
    bool soundQuiet_ = false;   // silent long enough that the page's output is paused
    uint64_t silentFrames_ = 0; // 44100 Hz frames of silence in a row
    uint64_t soundFrames_ = 0;  // 44100 Hz frames handed to the page so far
    std::vector<int16_t> sound_;
    Cp437ToUtf8 console_;
    std::string consoleLine_;
};

// The page asked for another run (web_main.cpp): the current one ends at
// its next retrace, with this status.
bool webStopWanted();
constexpr int ExitRestarted = 4;

} // namespace host
