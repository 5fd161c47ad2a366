// The sound card model behind namespace music: module loading through the DOS
// services, DOS and card memory accounting, and rendering through libxmp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/machine.h"

namespace platform {

class MusicCard {
  public:
    static constexpr int SampleRate = AudioSampleRate;
    static constexpr size_t CardMemoryBytes = 1024 * 1024;
    static constexpr uint16_t LoadBufferParagraphs = 0x1000; // 64 KB

    explicit MusicCard(const MachineConfig& config);
    ~MusicCard();
    MusicCard(const MusicCard&) = delete;
    MusicCard& operator=(const MusicCard&) = delete;

    // Back to power-on state: nothing loaded, nothing playing, status words reset.
    void reset();
    // At SampleRate, stereo, 16-bit native; silence when nothing plays or the card
    // does not answer at soundPort. Safe against the music:: calls on the main thread.
    void render(int16_t* stereo, size_t frames);
    bool playing() const;

    // What the music:: operations do, on this card.
    void init(uint16_t port);
    void setDefaults();
    uint16_t load(const char* fileName); // the new musicStatus
    void start();
    void stop();
    void release();

    bool answering() const; // a card was found at the port given to init
    bool loaded() const;
    size_t cardMemoryUsed() const; // bytes of the card's sample memory in use

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
