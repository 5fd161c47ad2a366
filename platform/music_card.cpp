#include "platform/music_card.h"

#include <xmp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/diag.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/music_mod.h"

namespace platform {

namespace {

// The card takes samples in 32-byte blocks, so each one occupies a whole
// number of them.
constexpr size_t CardBlock = 32;
// The largest paragraph-aligned count that one DOS read can move.
constexpr uint16_t ReadChunk = 0xFFF0;
// Defaults of the player's settings. The card interpolates linearly; the
// channels sit half-way out from the centre, so that a MOD's hard
// left/right split does not put the drums in one ear.
constexpr int DefaultInterpolation = XMP_INTERP_LINEAR;
constexpr int DefaultSeparation = 50;

const char* dosErrorText(uint16_t code) {
    switch (code) {
    case 2:
        return "not found";
    case 3:
        return "path not found";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    default:
        return nullptr;
    }
}

size_t cardBytes(const music_mod::Layout& layout) {
    size_t total = 0;
    for (int i = 0; i < layout.sampleCount; ++i)
        total += (layout.sampleBytes[i] + CardBlock - 1) / CardBlock * CardBlock;
    return total;
}

} // namespace

struct MusicCard::State {
    explicit State(const MachineConfig& config)
        : gusPort(config.gusPort), renderSound(config.renderSound), xmp(xmp_create_context()) {}
    ~State() { xmp_free_context(xmp); }

    const int gusPort;
    const bool renderSound;

    // libxmp has no locking of its own: the audio thread's render and the
    // main thread's calls take turns on this.
    mutable std::mutex lock;
    xmp_context xmp;
    bool answering = false;
    bool loaded = false;
    bool playing = false;
    int interpolation = DefaultInterpolation;
    int separation = DefaultSeparation;

    // What the module holds of the DOS arena and the card.
    bool haveSong = false;
    bool haveBuffer = false;
    uint16_t songSegment = 0;
    uint16_t bufferSegment = 0;
    size_t cardUsed = 0;

    // The contents of the DOS load buffer while a module comes in.
    std::array<uint8_t, 0x10000> loadBuffer{};

    void applySettings() {
        xmp_set_player(xmp, XMP_PLAYER_INTERP, interpolation);
        xmp_set_player(xmp, XMP_PLAYER_MIX, separation);
    }

    void freeDosMemory() {
        if (haveSong) dos::freeMemory(songSegment);
        if (haveBuffer) dos::freeMemory(bufferSegment);
        haveSong = haveBuffer = false;
    }

    // Takes `paragraphs` from DOS; on failure says what it was for and how
    // much there was.
    bool allocate(uint16_t paragraphs, const char* what, const char* fileName, uint16_t& segment,
                  bool& have) {
        const dos::Result r = dos::allocateMemory(paragraphs);
        if (r.carry) {
            diagnostic("music: not enough memory for %s: %s needs %u paragraphs, DOS has %u free",
                       fileName, what, paragraphs, r.value);
            return false;
        }
        segment = r.value;
        have = true;
        return true;
    }

    uint16_t readModule(uint16_t handle, const char* fileName);
};

uint16_t MusicCard::State::readModule(uint16_t handle, const char* fileName) {
    uint8_t head[music_mod::HeadBytes];
    dos::Result r = dos::read(handle, head, sizeof head);
    if (r.carry) {
        diagnostic("music: cannot read %s: DOS error %u", fileName, r.value);
        return 1;
    }
    const size_t got = r.value;
    const music_mod::Layout layout = music_mod::describe(head, got);
    if (!layout.valid && layout.otherFormat) {
        diagnostic("music: %s is %s; the sound card player takes MOD only", fileName,
                   layout.otherFormat);
        return 1;
    }
    if (!layout.valid) {
        diagnostic("music: %s is not a MOD module (%s)", fileName, layout.reason);
        return 1;
    }

    const size_t songBytes = layout.headBytes + layout.patternBytes;
    if (!allocate(static_cast<uint16_t>((songBytes + 15) / 16), "the song", fileName, songSegment,
                  haveSong) ||
        !allocate(LoadBufferParagraphs, "the 64 KB load buffer", fileName, bufferSegment,
                  haveBuffer)) {
        freeDosMemory();
        return 3;
    }
    const size_t samples = cardBytes(layout);
    if (samples > CardMemoryBytes) {
        diagnostic("music: not enough memory for %s: its samples need %zu KB of the card's %zu KB",
                   fileName, (samples + 1023) / 1024, CardMemoryBytes / 1024);
        freeDosMemory();
        return 3;
    }

    // The whole file as libxmp wants it: the song as it lies in DOS memory
    // followed by the samples as they went to the card.
    std::vector<uint8_t> image(layout.fileBytes);
    size_t have = std::min(got, layout.fileBytes);
    std::memcpy(image.data(), head, have);
    while (have < layout.fileBytes) {
        const uint16_t want =
            static_cast<uint16_t>(std::min<size_t>(ReadChunk, layout.fileBytes - have));
        r = dos::read(handle, loadBuffer.data(), want);
        if (r.carry) {
            diagnostic("music: cannot read %s: DOS error %u", fileName, r.value);
            freeDosMemory();
            return 1;
        }
        std::memcpy(image.data() + have, loadBuffer.data(), r.value);
        have += r.value;
        if (r.value < want) {
            diagnostic("music: %s is cut short at byte %zu of %zu", fileName, have,
                       layout.fileBytes);
            freeDosMemory();
            return 1;
        }
    }
    if (layout.octa) std::memcpy(image.data() + music_mod::TagOffset, "8CHN", 4);

    std::lock_guard guard(lock);
    const int rc = xmp_load_module_from_memory(xmp, image.data(), static_cast<long>(image.size()));
    if (rc < 0) {
        diagnostic("music: the player cannot take %s (libxmp error %d)", fileName, -rc);
        freeDosMemory();
        return 1;
    }
    loaded = true;
    cardUsed = samples;
    return 0;
}

MusicCard::MusicCard(const MachineConfig& config) : state_(std::make_unique<State>(config)) {}

MusicCard::~MusicCard() {
    std::lock_guard guard(state_->lock);
    if (state_->playing) xmp_end_player(state_->xmp);
    if (state_->loaded) xmp_release_module(state_->xmp);
}

void MusicCard::reset() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->playing) xmp_end_player(state_->xmp);
        if (state_->loaded) xmp_release_module(state_->xmp);
        state_->playing = state_->loaded = state_->answering = false;
        state_->interpolation = DefaultInterpolation;
        state_->separation = DefaultSeparation;
        // The DOS arena starts afresh with the run, so there is nothing to give back.
        state_->haveSong = state_->haveBuffer = false;
        state_->cardUsed = 0;
    }
    music::soundPort = 0;
    music::musicStatus = 1;
}

void MusicCard::render(int16_t* stereo, size_t frames) {
    std::lock_guard guard(state_->lock);
    if (!state_->playing || !state_->answering || !state_->renderSound) {
        std::memset(stereo, 0, frames * 2 * sizeof(int16_t));
        return;
    }
    constexpr size_t Slice = 0x4000;
    while (frames > 0) {
        const size_t n = std::min(frames, Slice);
        // Loop count 0: the song goes on past its end, from its restart position.
        if (xmp_play_buffer(state_->xmp, stereo, static_cast<int>(n * 2 * sizeof(int16_t)), 0) < 0)
            std::memset(stereo, 0, n * 2 * sizeof(int16_t));
        stereo += n * 2;
        frames -= n;
    }
}

bool MusicCard::playing() const {
    std::lock_guard guard(state_->lock);
    return state_->playing;
}

void MusicCard::init(uint16_t port) {
    std::lock_guard guard(state_->lock);
    state_->answering = state_->gusPort == 0 || state_->gusPort == port;
}

void MusicCard::setDefaults() {
    std::lock_guard guard(state_->lock);
    state_->interpolation = DefaultInterpolation;
    state_->separation = DefaultSeparation;
    if (state_->playing) state_->applySettings();
}

uint16_t MusicCard::load(const char* fileName) {
    release();
    const dos::Result opened = dos::openFile(fileName);
    if (opened.carry) {
        if (const char* text = dosErrorText(opened.value))
            diagnostic("music: cannot open %s: %s", fileName, text);
        else
            diagnostic("music: cannot open %s: DOS error %u", fileName, opened.value);
        return 1;
    }
    const uint16_t status = state_->readModule(opened.value, fileName);
    dos::closeFile(opened.value);
    return status;
}

void MusicCard::start() {
    std::lock_guard guard(state_->lock);
    if (!state_->loaded || state_->playing) return;
    const int rc = xmp_start_player(state_->xmp, SampleRate, 0);
    if (rc < 0) {
        diagnostic("music: the player does not start (libxmp error %d)", -rc);
        return;
    }
    state_->applySettings();
    state_->playing = true;
}

void MusicCard::stop() {
    std::lock_guard guard(state_->lock);
    if (!state_->playing) return;
    xmp_end_player(state_->xmp);
    state_->playing = false;
}

void MusicCard::release() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->playing) xmp_end_player(state_->xmp);
        if (state_->loaded) xmp_release_module(state_->xmp);
        state_->playing = state_->loaded = false;
        state_->cardUsed = 0;
    }
    state_->freeDosMemory();
}

bool MusicCard::answering() const {
    std::lock_guard guard(state_->lock);
    return state_->answering;
}

bool MusicCard::loaded() const {
    std::lock_guard guard(state_->lock);
    return state_->loaded;
}

size_t MusicCard::cardMemoryUsed() const {
    std::lock_guard guard(state_->lock);
    return state_->cardUsed;
}

} // namespace platform
