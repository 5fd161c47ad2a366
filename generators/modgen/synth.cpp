#include "generators/modgen/synth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace synth {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double C2 = 65.40639;
constexpr double C4 = 261.62557;

// Same noise on every build and every machine.
class Noise {
  public:
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_ = 0x9E3779B9u;
};

struct OnePole {
    explicit OnePole(double cutoff, double rate) : a(std::exp(-2 * Pi * cutoff / rate)) {}
    double lowpass(double x) { return y = (1 - a) * x + a * y; }
    double highpass(double x) { return x - lowpass(x); }
    double a;
    double y = 0;
};

// Even loop length holding `cycles` cycles of `frequency` at `rate`.
size_t loopLength(double frequency, double rate, int cycles) {
    const size_t n = static_cast<size_t>(std::lround(cycles * rate / frequency));
    return n & ~size_t{1};
}

modwriter::Sample toSample(const char* name, const std::vector<double>& wave, uint8_t volume,
                           size_t loopStart = 0, size_t loopLength = 0) {
    double peak = 1e-9;
    for (double v : wave)
        peak = std::max(peak, std::abs(v));
    modwriter::Sample s;
    s.name = name;
    s.volume = volume;
    s.data.resize((wave.size() + 1) & ~size_t{1});
    for (size_t i = 0; i < wave.size(); ++i)
        s.data[i] = static_cast<int8_t>(std::lround(wave[i] / peak * 124.0));
    if (loopLength != 0) {
        s.loopStart = static_cast<uint32_t>(loopStart);
        s.loopLength = static_cast<uint32_t>(loopLength);
    } else {
        // A one-shot sample starts with a silent word: trackers park the
        // voice there when the sample has played out.
        s.data[0] = s.data[1] = 0;
    }
    return s;
}

// A band-limited sum of harmonics: `gain(n)` weighs harmonic n of a wave
// with `cyclesPerSample`, up to 0.45 of the sample rate.
template <class Gain> double harmonics(double phase, double cyclesPerSample, Gain gain) {
    double v = 0;
    for (int n = 1; n * cyclesPerSample < 0.45; ++n)
        v += gain(n) * std::sin(2 * Pi * n * phase);
    return v;
}

double lowpassGain(int n, double cutoff) {
    const double r = n / cutoff;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

std::vector<double> crashWave(size_t length, double rate) {
    Noise noise;
    OnePole hp1(3500, rate), hp2(3500, rate), lp(7000, rate);
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.45);
        w[i] = lp.lowpass(hp2.highpass(hp1.highpass(noise.next()))) * env;
    }
    return w;
}

std::vector<double> kickWave(size_t length, double rate) {
    std::vector<double> w(length);
    Noise noise;
    OnePole click(2500, rate);
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double f = 48 + 120 * std::exp(-t / 0.028);
        phase += f / rate;
        const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.11);
        const double body = std::sin(2 * Pi * phase) * env;
        const double tick = click.lowpass(noise.next()) * std::exp(-t / 0.003);
        w[i] = std::tanh(1.8 * body + 1.2 * tick);
    }
    return w;
}

std::vector<double> hatWave(size_t length, double rate, double decay) {
    Noise noise;
    OnePole hp1(6000, rate), hp2(6000, rate);
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double env = std::min(1.0, t / 0.0005) * std::exp(-t / decay);
        w[i] = hp2.highpass(hp1.highpass(noise.next())) * env;
    }
    return w;
}

} // namespace

modwriter::Sample kick() {
    return toSample("kick", kickWave(static_cast<size_t>(0.32 * RateAtC3), RateAtC3), 64);
}

modwriter::Sample snare() {
    const size_t length = static_cast<size_t>(0.24 * RateAtC3);
    Noise noise;
    OnePole hp(900, RateAtC3), lp(6500, RateAtC3);
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i) {
        const double t = i / RateAtC3;
        const double tone =
            (std::sin(2 * Pi * 182 * t) + 0.5 * std::sin(2 * Pi * 331 * t)) * std::exp(-t / 0.045);
        const double rattle = lp.lowpass(hp.highpass(noise.next())) * std::exp(-t / 0.075);
        w[i] = std::tanh(1.4 * (0.55 * tone + 1.3 * rattle)) * std::min(1.0, t / 0.0008);
    }
    return toSample("snare", w, 54);
}

modwriter::Sample closedHat() {
    return toSample("closed hat", hatWave(static_cast<size_t>(0.07 * RateAtC3), RateAtC3, 0.016),
                    34);
}

modwriter::Sample openHat() {
    return toSample("open hat", hatWave(static_cast<size_t>(0.34 * RateAtC3), RateAtC3, 0.11), 30);
}

modwriter::Sample kickCrash() {
    const size_t length = static_cast<size_t>(1.6 * RateAtC3);
    std::vector<double> k = kickWave(static_cast<size_t>(0.32 * RateAtC3), RateAtC3);
    std::vector<double> w = crashWave(length, RateAtC3);
    double crashPeak = 1e-9;
    for (double v : w)
        crashPeak = std::max(crashPeak, std::abs(v));
    for (size_t i = 0; i < length; ++i)
        w[i] = 0.5 * w[i] / crashPeak + (i < k.size() ? 0.8 * k[i] : 0.0);
    return toSample("kick + crash", w, 60);
}

// Saw with a touch of square, through a low-pass that closes quickly after
// the attack: each note starts bright and settles into a round tone, so
// repeated notes keep their punch.
modwriter::Sample bass() {
    const int cycles = 8;
    const size_t loop = loopLength(C2, RateAtC2, cycles);
    const double cps = cycles / static_cast<double>(loop);
    const size_t attack = 2 * loop;
    std::vector<double> w(attack + loop);
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = std::min(i, attack) / RateAtC2;
        const double cutoff = 3.5 + 22.0 * std::exp(-t / 0.055);
        const double phase = i * cps;
        w[i] = harmonics(phase, cps, [&](int n) {
            const double saw = 1.0 / n;
            const double square = (n % 2) ? 0.6 / n : 0.0;
            return (saw + square) * lowpassGain(n, cutoff);
        });
    }
    return toSample("bass", w, 38, attack, loop);
}

// Three saws a few cents apart: whole cycle counts 127, 128 and 129 in one
// loop make them drift against each other about twice a second at C-2.
modwriter::Sample lead() {
    const int cycles = 128;
    const size_t loop = loopLength(C4, RateAtC2, cycles);
    std::vector<double> w(loop);
    const int voices[] = {cycles - 1, cycles, cycles + 1};
    const double weights[] = {0.7, 1.0, 0.7};
    for (size_t i = 0; i < loop; ++i) {
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            const double cps = voices[k] / static_cast<double>(loop);
            v += weights[k] *
                 harmonics(i * cps, cps, [](int n) { return 1.0 / n * lowpassGain(n, 9.0); });
        }
        // A quiet square on the middle voice gives the lead some body.
        const double mid = cycles / static_cast<double>(loop);
        v += 0.4 * harmonics(i * mid, mid,
                             [](int n) { return (n % 2) ? 1.0 / n * lowpassGain(n, 6.0) : 0.0; });
        w[i] = v;
    }
    return toSample("lead", w, 50, 0, loop);
}

// A 25% pulse that is plucked: loud and bright at first, then softer and
// darker, gone after half a second. Arpeggios and broken chords use it.
modwriter::Sample pluck() {
    const double cps = C4 / RateAtC2;
    const size_t length = static_cast<size_t>(0.5 * RateAtC2) & ~size_t{1};
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i) {
        const double t = i / RateAtC2;
        const double cutoff = 3.0 + 12.0 * std::exp(-t / 0.07);
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.13);
        w[i] = env * harmonics(i * cps, cps, [&](int n) {
                   return std::sin(Pi * n * 0.25) / n * lowpassGain(n, cutoff);
               });
    }
    return toSample("pluck", w, 44);
}

// Each chord tone is two soft saws a few cents either side of the pitch, and
// the root also sounds an octave down. The cycle counts of every tone are
// whole numbers within one loop, so the chord loops without a seam.
modwriter::Sample pad(bool minor) {
    const int root = 256;
    const size_t loop = loopLength(C4, RateAtC2, root);
    const double third = minor ? 3 : 4;
    const int tones[] = {root / 2, root,
                         static_cast<int>(std::lround(root * std::pow(2.0, third / 12))),
                         static_cast<int>(std::lround(root * std::pow(2.0, 7.0 / 12)))};
    const double toneWeights[] = {0.6, 1.0, 0.8, 0.8};
    const size_t attack = static_cast<size_t>(0.16 * RateAtC2) & ~size_t{1};
    std::vector<double> w(attack + loop);
    for (size_t i = 0; i < w.size(); ++i) {
        double v = 0;
        for (int t = 0; t < 4; ++t) {
            for (int detune : {-1, 1}) {
                const double cps = (tones[t] + detune) / static_cast<double>(loop);
                v += toneWeights[t] *
                     harmonics(i * cps, cps, [](int n) { return 1.0 / n * lowpassGain(n, 3.5); });
            }
        }
        const double fade = i < attack ? std::sin(0.5 * Pi * i / attack) : 1.0;
        w[i] = v * fade * fade;
    }
    return toSample(minor ? "pad minor" : "pad major", w, 36, attack, loop);
}

} // namespace synth
