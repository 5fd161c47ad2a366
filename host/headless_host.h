// The headless host: no window, no sound device, virtual time as fast as the
// machine goes. It types the key script, writes frames, shots and the sound,
// and stops the run when the script is used up or the frame limit is reached.
#pragma once
#include "host/host_common.h"
#include "host/options.h"
#include "host/script_player.h"
#include "host/wav_file.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

class HeadlessHost : public ConsoleHost {
  public:
    explicit HeadlessHost(const Options& options);
    ~HeadlessHost() override;

    // Creates the output folders and opens the sound file, before the run.
    bool prepare(std::string& error);
    // Finishes the sound file, after the run.
    bool finish(std::string& error);

    void onRetrace(platform::Machine& machine, uint64_t frame) override;
    void onKeyWanted(platform::Machine& machine) override;
    // After the run, while the machine still holds its last screen: the
    // --frame-times end line and the --end-shot picture.
    bool recordEnd(platform::Machine& machine, std::string& error);

    const RunStats& stats() const { return stats_; }
    // Why the host stopped the run, when it did ("" otherwise).
    const std::string& stopReason() const { return stopReason_; }

  private:
    [[noreturn]] void stopRun(platform::Machine& machine, int status, std::string reason);
    void writeSound(platform::Machine& machine);
    void writePicture(platform::Machine& machine, uint64_t frame);
    void writeFrameTime(platform::Machine& machine, uint64_t frame);

    Options options_;
    std::unique_ptr<platform::Picture> picture_;
    WavWriter wav_;
    std::FILE* frameTimes_ = nullptr; // --frame-times
    std::vector<int16_t> soundBuffer_;
    ScriptPlayer script_{options_.script};
    RunStats stats_;
    SteadyClock::time_point frameStart_;
    bool started_ = false;
    std::string stopReason_;
};

// Runs the program headless with these options; returns the exit status.
int runHeadless(const Options& options, const ProgramEntryPoints& program);

} // namespace host
