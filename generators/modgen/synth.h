// The instruments of the sample module, synthesised as 8-bit samples.
//
// Tuned samples are built for the Amiga's PAL clock: at C-2 (period 428) a
// sample plays at 7093789.2 / 856 Hz. A looped waveform repeats a whole
// number of cycles in its loop, so its cycle length is chosen from the loop
// length and the cycle count rather than rounded to whole samples; that keeps
// every instrument within a few cents of concert pitch.
#pragma once
#include <cstdint>
#include <vector>

#include "generators/modgen/mod_writer.h"

namespace synth {

inline constexpr double PalClock = 7093789.2;
inline constexpr double RateAtC2 = PalClock / (2 * 428.0); // tuned instruments
inline constexpr double RateAtC3 = PalClock / (2 * 214.0); // drums, played at C-3

modwriter::Sample kick();
modwriter::Sample snare();
modwriter::Sample closedHat();
modwriter::Sample openHat();
modwriter::Sample kickCrash();
modwriter::Sample bass();  // C-2 sounds C2
modwriter::Sample lead();  // C-2 sounds C4
modwriter::Sample pluck(); // C-2 sounds C4
// A whole triad in one sample, C-2 sounding the chord on C4; minor or major.
modwriter::Sample pad(bool minor);

} // namespace synth
