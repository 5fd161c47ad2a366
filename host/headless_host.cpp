#include "host/headless_host.h"

#include "host/image_file.h"
#include "lib/printable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace host {
namespace {

bool makeFolder(const std::string& path, std::string& error) {
    // Each missing parent too, as mkdir -p does.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

std::string framePath(const std::string& folder, uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(frame));
    return folder + name;
}

} // namespace

HeadlessHost::HeadlessHost(const Options& options)
    : options_(options), picture_(std::make_unique<platform::Picture>()) {
    if (options_.shotsDir.empty())
        options_.shotsDir = options_.framesDir.empty() ? "." : options_.framesDir;
}

HeadlessHost::~HeadlessHost() {
    if (frameTimes_ != nullptr) std::fclose(frameTimes_);
}

bool HeadlessHost::prepare(std::string& error) {
    if (!options_.framesDir.empty() && !makeFolder(options_.framesDir, error)) return false;
    if (options_.script.hasShots() && !makeFolder(options_.shotsDir, error)) return false;
    if (!options_.wavPath.empty()) {
        if (!wav_.open(options_.wavPath, error)) return false;
        soundBuffer_.resize(4096 * 2);
    }
    if (!options_.frameTimesPath.empty()) {
        frameTimes_ = std::fopen(options_.frameTimesPath.c_str(), "w");
        if (frameTimes_ == nullptr) {
            error = "cannot write " + options_.frameTimesPath + ": " + std::strerror(errno);
            return false;
        }
        std::fputs("# frame start_picoseconds\n", frameTimes_);
    }
    return true;
}

bool HeadlessHost::finish(std::string& error) {
    flushConsole();
    if (const ScriptToken* shot = script_.dueShot(); shot != nullptr && stopReason_.empty())
        hostMessage("%s was not written: the program ended before the next frame",
                    terminal::printable(shot->text, 60).c_str());
    if (frameTimes_ != nullptr) {
        bool written = std::fclose(frameTimes_) == 0;
        frameTimes_ = nullptr;
        if (!written) {
            error = "cannot write " + options_.frameTimesPath;
            return false;
        }
    }
    return wav_.finish(error);
}

void HeadlessHost::stopRun(platform::Machine& machine, int status, std::string reason) {
    stopReason_ = std::move(reason);
    machine.stop(status);
}

void HeadlessHost::writeSound(platform::Machine& machine) {
    uint64_t due = sampleFramesAt(machine.timePicoseconds());
    while (wav_.framesWritten() < due) {
        size_t count = static_cast<size_t>(
            std::min<uint64_t>(due - wav_.framesWritten(), soundBuffer_.size() / 2));
        machine.renderAudio(soundBuffer_.data(), count);
        if (!wav_.write(soundBuffer_.data(), count))
            stopRun(machine, ExitHostFailed, "cannot write " + options_.wavPath);
    }
}

// The recorder holds each frame until the next one starts: the modes run at
// different rates, so the frame number alone does not give the time.
void HeadlessHost::writeFrameTime(platform::Machine& machine, uint64_t frame) {
    if (std::fprintf(frameTimes_, "%llu %lld\n", static_cast<unsigned long long>(frame),
                     static_cast<long long>(machine.timePicoseconds())) < 0)
        stopRun(machine, ExitHostFailed, "cannot write " + options_.frameTimesPath);
}

bool HeadlessHost::recordEnd(platform::Machine& machine, std::string& error) {
    if (frameTimes_ != nullptr)
        std::fprintf(frameTimes_, "end %lld\n", static_cast<long long>(machine.timePicoseconds()));
    if (options_.endShotPath.empty()) return true;
    machine.scanout(*picture_);
    return writePng(options_.endShotPath, *picture_, error);
}

void HeadlessHost::writePicture(platform::Machine& machine, uint64_t frame) {
    const ScriptToken* shot = script_.dueShot();
    if (options_.framesDir.empty() && shot == nullptr) return;
    machine.scanout(*picture_);
    std::string error;
    if (!options_.framesDir.empty() &&
        !writePng(framePath(options_.framesDir, frame), *picture_, error))
        stopRun(machine, ExitHostFailed, error);
    if (shot != nullptr) {
        if (!writePng(options_.shotsDir + "/" + std::string(shot->name) + ".png", *picture_, error))
            stopRun(machine, ExitHostFailed, error);
        script_.shotTaken(machine);
    }
}

void HeadlessHost::onRetrace(platform::Machine& machine, uint64_t frame) {
    if (int signal = stopSignal(); signal != 0) stopRun(machine, 128 + signal, "");
    ++stats_.framesEmulated;
    ++stats_.framesPresented;
    if (wav_.isOpen()) writeSound(machine);
    if (frameTimes_ != nullptr) writeFrameTime(machine, frame);
    writePicture(machine, frame);
    script_.use(machine, true);

    auto now = SteadyClock::now();
    if (started_)
        stats_.slowestFrameNanoseconds =
            std::max(stats_.slowestFrameNanoseconds, nanosecondsBetween(frameStart_, now));
    started_ = true;
    frameStart_ = now;

    if (options_.maxFrames != 0 && stats_.framesEmulated >= options_.maxFrames) {
        stopRun(machine, ExitStopped,
                "stopped after --max-frames " + std::to_string(options_.maxFrames) +
                    " while the program still runs");
    }
}

void HeadlessHost::onKeyWanted(platform::Machine& machine) {
    if (!script_.use(machine, false) && script_.usedUp())
        stopRun(machine, ExitStopped, "the key script is used up and the program waits for a key");
}

int runHeadless(const Options& options, const ProgramEntryPoints& program) {
    HeadlessHost host(options);
    std::string error;
    if (!host.prepare(error)) {
        hostMessage("%s", error.c_str());
        return ExitHostFailed;
    }
    platform::MachineConfig config;
    config.gusPort = options.gusPort;
    config.currentDirectory = options.directory;
    config.renderSound = !options.wavPath.empty() && !options.noSound;
    config.programBytes = program.imageBytes;
    int status = 0;
    {
        platform::Machine machine(host, config);
        platform::ProgramFunctions functions(program.load, program.entry);
        status = machine.run(functions);
        if (!host.recordEnd(machine, error)) {
            hostMessage("%s", error.c_str());
            if (status == 0) status = ExitHostFailed;
        }
    }
    if (!host.stopReason().empty()) hostMessage("%s", host.stopReason().c_str());
    if (!host.finish(error)) {
        hostMessage("%s", error.c_str());
        if (status == 0) status = ExitHostFailed;
    }
    if (options.stats) printStats(host.stats(), stderr);
    return status;
}

} // namespace host
