// Beam time: the frame as the CRTC, Sequencer and Miscellaneous Output
// registers define it, the Input Status 1 bits computed from it, and the
// retrace events that pace the whole machine.
#include "platform/machine.h"
#include "platform/vga_model.h"

namespace platform {

namespace {

constexpr int64_t PicosecondsPerSecond = 1'000'000'000'000;

// Clock Select picks the crystal; the other two settings are external
// clocks on a plain VGA and fall back to the 25 MHz one.
constexpr int64_t dotClock(const vgareg::MiscOutput& misc) {
    return misc.clockSelect() == 1 ? 28'322'000 : 25'175'000;
}

} // namespace

BeamTiming Vga::computeTiming() const {
    BeamTiming t{};
    t.dotClockHz = dotClock(misc_);
    if (seq_.dotClockHalved()) t.dotClockHz /= 2; // the 40-column modes
    t.dotsPerChar = seq_.dotsPerCharacter();
    t.charsPerLine = crtc_.charactersPerLine();
    t.displayChars = crtc_.displayCharacters();
    if (t.displayChars > t.charsPerLine) t.displayChars = t.charsPerLine;

    const int displayEnd = crtc_.verticalDisplayEnd();
    const int retraceStart = crtc_.verticalRetraceStart();
    t.linesPerFrame = crtc_.verticalTotal() + 2;
    t.displayLines = displayEnd + 1 < t.linesPerFrame ? displayEnd + 1 : t.linesPerFrame;
    // A retrace start beyond the total would never come: the beam would run
    // on forever, and so would every wait for it. Take the last line instead.
    t.retraceStartLine = retraceStart < t.linesPerFrame ? retraceStart : t.linesPerFrame - 1;
    t.retraceLines = crtc_.verticalRetraceLines();

    const int64_t dotsPerLine = int64_t{t.charsPerLine} * t.dotsPerChar;
    const int64_t dotsPerFrame = dotsPerLine * t.linesPerFrame;
    t.framePeriodPs = (dotsPerFrame * PicosecondsPerSecond + t.dotClockHz / 2) / t.dotClockHz;
    const int64_t retraceDot = dotsPerLine * t.retraceStartLine;
    t.retraceOffsetPs = (retraceDot * PicosecondsPerSecond + t.dotClockHz - 1) / t.dotClockHz;
    return t;
}

void Vga::retime() {
    const BeamTiming t = computeTiming();
    if (t == timing_) return;
    timing_ = t;
    // The beam goes on from where it is; past the new frame's end it starts a new frame.
    if (now_ - frameOrigin_ >= t.framePeriodPs) frameOrigin_ = now_;
    nextRetrace_ = frameOrigin_ + t.retraceOffsetPs;
    if (nextRetrace_ <= now_) nextRetrace_ += t.framePeriodPs;
}

double Vga::refreshRate() const {
    return static_cast<double>(timing_.dotClockHz) / (static_cast<double>(timing_.charsPerLine) *
                                                      timing_.dotsPerChar * timing_.linesPerFrame);
}

int64_t Vga::beamDot() const {
    return (now_ - frameOrigin_) * timing_.dotClockHz / PicosecondsPerSecond;
}

int64_t Vga::dotToTime(int64_t dot) const {
    return (dot * PicosecondsPerSecond + timing_.dotClockHz - 1) / timing_.dotClockHz;
}

bool Vga::inVerticalRetrace() const {
    const int64_t dotsPerLine = int64_t{timing_.charsPerLine} * timing_.dotsPerChar;
    int line = static_cast<int>(beamDot() / dotsPerLine);
    if (line >= timing_.linesPerFrame) line = timing_.linesPerFrame - 1;
    int since = line - timing_.retraceStartLine;
    if (since < 0) since += timing_.linesPerFrame; // a retrace that runs over the frame's end
    return since < timing_.retraceLines;
}

bool Vga::displayDisabled() const {
    const int64_t dotsPerLine = int64_t{timing_.charsPerLine} * timing_.dotsPerChar;
    const int64_t dot = beamDot();
    const int64_t line = dot / dotsPerLine;
    const int64_t character = (dot % dotsPerLine) / timing_.dotsPerChar;
    return line >= timing_.displayLines || character >= timing_.displayChars;
}

void Vga::advanceTo(int64_t target) {
    while (nextRetrace_ <= target) {
        now_ = nextRetrace_;
        frameOrigin_ = now_ - timing_.retraceOffsetPs;
        nextRetrace_ = now_ + timing_.framePeriodPs;
        retraceStarted(); // may run host code, which may stop the run
    }
    if (target > now_) now_ = target;
    if (now_ - frameOrigin_ >= timing_.framePeriodPs)
        frameOrigin_ += (now_ - frameOrigin_) / timing_.framePeriodPs * timing_.framePeriodPs;
}

void Vga::retraceStarted() {
    // The CRTC takes up a new start address only here, so a page flip never tears.
    const uint16_t start = startAddress();
    if (start != latchedStart_) {
        latchedStart_ = start;
        touched_ = true;
    }
    const uint64_t frame = frames_++;
    machine_.host().onRetrace(machine_, frame);
}

void Vga::waitRetraceStart() {
    advanceTo(nextRetrace_);
}

void Vga::waitDisplayActive() {
    if (!displayDisabled()) return;
    const int64_t dotsPerLine = int64_t{timing_.charsPerLine} * timing_.dotsPerChar;
    const int64_t line = beamDot() / dotsPerLine;
    if (line + 1 < timing_.displayLines)
        advanceTo(frameOrigin_ + dotToTime((line + 1) * dotsPerLine));
    else
        advanceTo(frameOrigin_ + timing_.framePeriodPs);
}

} // namespace platform
