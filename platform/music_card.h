// The sound card model behind namespace music: module loading through the DOS
// services, DOS and card memory accounting, and rendering through libxmp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct MachineConfig;

class MusicCard {
public:
    explicit MusicCard(const MachineConfig& config);
    ~MusicCard();
    // Back to power-on state: nothing loaded, nothing playing, status words reset.
    void reset();
    // 44100 Hz stereo, 16-bit native; silence when nothing plays or the card
    // does not answer at soundPort. Safe against the music:: calls on the main thread.
    void render(int16_t* stereo, size_t frames);
    bool playing() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
