// Writes the sample module amu-liz.mod: a four-channel "M.K." tune of our
// own, composed here in code and played on instruments synthesised by
// synth.cpp. Usage: modgen OUTPUT.mod [--dump]
//
// The song, in A minor at speed 6 and 125 BPM (a row is a sixteenth note, a
// pattern four bars of 7.68 seconds):
//   0 intro      pads and a broken-chord pluck, hats creep in      Am F C G
//   1 intro      bass and a four-on-the-floor kick join             Am F C G
//   2 A          the hook on the lead, full beat, arpeggio stabs    Am F C G
//   3 A          the answer, ending on a fill                       Am F C G
//   4 B          the lead climbs, open hats                         F G Em Am
//   5 B          the turnaround to E major, fill                    F G C E
//   6 breakdown  no drums: pads, soft lead with an echo             Am F C G
//   7 build      kick, then snares doubling up to the drop          F G E E
//   then A, A, B, B again; the last B turns around into A at order 2.
// Channels: 1 drums (pads in the breakdown), 2 bass, 3 chords, 4 lead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generators/modgen/mod_writer.h"
#include "generators/modgen/synth.h"

namespace {

using modwriter::Cell;
using modwriter::Pattern;

enum SampleNumber : uint8_t {
    Kick = 1,
    Snare,
    ClosedHat,
    OpenHat,
    KickCrash,
    Bass,
    Lead,
    Pluck,
    PadMinor,
    PadMajor,
};

// MOD effects the song uses.
enum Effect : uint8_t {
    Arpeggio = 0x0,
    TonePortamento = 0x3,
    Vibrato = 0x4,
    VolumeSlide = 0xA,
    SetVolume = 0xC,
    SetSpeed = 0xF,
};

constexpr int Drums = 0, BassChannel = 1, Chords = 2, LeadChannel = 3;
constexpr int RowsPerBar = 16;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "modgen: %s\n", what.c_str());
    std::exit(1);
}

// "A4", "C#5", "Bb3" as a MIDI note number (C4 = 60).
int pitch(const std::string& name) {
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') fail("bad pitch " + name);
    int n = steps[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++n, ++i;
    else if (name[i] == 'b')
        --n, ++i;
    if (i >= name.size()) fail("bad pitch " + name);
    return n + 12 * (std::atoi(name.c_str() + i) + 1);
}

// Where an instrument's C-1 lies in real pitch: the tuned samples sound C4 at
// C-2 (so C-1 is C3), the bass sounds two octaves lower.
struct Instrument {
    uint8_t sample;
    int midiAtC1;
};
constexpr Instrument LeadVoice{Lead, 48};
constexpr Instrument PluckVoice{Pluck, 48};
constexpr Instrument BassVoice{Bass, 24};

uint8_t modNote(const Instrument& ins, int midi) {
    const int n = midi - ins.midiAtC1;
    if (n < 0 || n >= static_cast<int>(modwriter::Periods.size()))
        fail("note " + std::to_string(midi) + " outside the period table");
    return static_cast<uint8_t>(n);
}

struct Chord {
    const char* root; // pitch class, e.g. "A", "F#"
    bool minor;
};

int pitchClass(const Chord& c) {
    return pitch(std::string(c.root) + "4") % 12;
}

// The chord's root in a given octave band: the lowest with MIDI number >= low.
int rootFrom(const Chord& c, int low) {
    int m = pitchClass(c);
    while (m < low)
        m += 12;
    return m;
}

Cell& cell(Pattern& p, int row, int ch) {
    if (row < 0 || row >= modwriter::RowsPerPattern) fail("row outside the pattern");
    return p.at(row, ch);
}

void note(Pattern& p, int row, int ch, const Instrument& ins, int midi, uint8_t effect = 0,
          uint8_t param = 0) {
    cell(p, row, ch) = Cell{modNote(ins, midi), ins.sample, effect, param};
}

void effect(Pattern& p, int row, int ch, uint8_t effect, uint8_t param) {
    Cell& c = cell(p, row, ch);
    c.effect = effect;
    c.param = param;
}

// A melody line: "E5:3 D5:2 r:4 ..." with durations in rows. A trailing "~"
// adds vibrato from the fifth row of a long note, "/" slides into the note
// from the one before, "r" fades the note out within a row.
void melody(Pattern& p, int ch, int startRow, const char* text, const Instrument& ins,
            int volume = -1) {
    int row = startRow;
    const char* s = text;
    while (*s) {
        while (*s == ' ' || *s == '|')
            ++s;
        if (!*s) break;
        const char* end = s;
        while (*end && *end != ' ')
            ++end;
        std::string token(s, end);
        s = end;
        const size_t colon = token.find(':');
        if (colon == std::string::npos) fail("no duration in " + token);
        std::string name = token.substr(0, colon);
        std::string rest = token.substr(colon + 1);
        const bool vibrato = !rest.empty() && rest.back() == '~';
        const bool slide = !rest.empty() && rest.back() == '/';
        if (vibrato || slide) rest.pop_back();
        const int length = std::atoi(rest.c_str());
        if (length <= 0) fail("bad duration in " + token);
        if (name == "r") {
            effect(p, row, ch, VolumeSlide, 0x0F);
        } else if (slide) {
            // Tone portamento keeps the voice and glides to the new pitch.
            note(p, row, ch, ins, pitch(name), TonePortamento, 0x05);
            for (int r = 1; r < std::min(length, 3); ++r)
                effect(p, row + r, ch, TonePortamento, 0x00);
        } else {
            if (volume >= 0)
                note(p, row, ch, ins, pitch(name), SetVolume, volume);
            else
                note(p, row, ch, ins, pitch(name));
            if (vibrato)
                for (int r = 4; r < length; ++r)
                    effect(p, row + r, ch, Vibrato, 0x43);
        }
        row += length;
    }
}

// One bar of drums: K kick, S snare, s ghost snare, H closed hat, h ghost
// hat, O open hat, C kick with crash, R snare of a roll (louder as it goes).
void drums(Pattern& p, int bar, const char* steps, int rollFrom = 16, int rollTo = 64) {
    if (std::strlen(steps) != RowsPerBar) fail(std::string("drum bar of wrong length: ") + steps);
    int rolls = 0, rollIndex = 0;
    for (const char* c = steps; *c; ++c)
        rolls += *c == 'R';
    for (int i = 0; i < RowsPerBar; ++i) {
        const int row = bar * RowsPerBar + i;
        auto hit = [&](uint8_t sample, int volume = -1) {
            Cell& c = cell(p, row, Drums);
            c = Cell{24, sample, 0, 0}; // C-3: the drums are built at that rate
            if (volume >= 0) c.effect = SetVolume, c.param = static_cast<uint8_t>(volume);
        };
        switch (steps[i]) {
        case 'K':
            hit(Kick);
            break;
        case 'S':
            hit(Snare);
            break;
        case 's':
            hit(Snare, 22);
            break;
        case 'H':
            hit(ClosedHat);
            break;
        case 'h':
            hit(ClosedHat, 18);
            break;
        case 'O':
            hit(OpenHat);
            break;
        case 'C':
            hit(KickCrash);
            break;
        case 'R': {
            const int v =
                rolls > 1 ? rollFrom + (rollTo - rollFrom) * rollIndex / (rolls - 1) : rollTo;
            hit(Snare, v);
            ++rollIndex;
            break;
        }
        case '.':
            break;
        default:
            fail(std::string("unknown drum ") + steps[i]);
        }
    }
}

// One bar of bass on the chord's root: L low root, H an octave up, F the
// fifth, '-' a quick fade.
void bassBar(Pattern& p, int bar, const Chord& chord, const char* steps, int volume = -1) {
    if (std::strlen(steps) != RowsPerBar) fail(std::string("bass bar of wrong length: ") + steps);
    const int low = rootFrom(chord, pitch("E1"));
    for (int i = 0; i < RowsPerBar; ++i) {
        const int row = bar * RowsPerBar + i;
        int midi = -1;
        switch (steps[i]) {
        case 'L':
            midi = low;
            break;
        case 'H':
            midi = low + 12;
            break;
        case 'F':
            midi = low + 7;
            break;
        case '-':
            effect(p, row, BassChannel, VolumeSlide, 0x0F);
            break;
        case '.':
            break;
        default:
            fail(std::string("unknown bass step ") + steps[i]);
        }
        if (midi < 0) continue;
        if (volume >= 0)
            note(p, row, BassChannel, BassVoice, midi, SetVolume, volume);
        else
            note(p, row, BassChannel, BassVoice, midi);
    }
}

// Arpeggio stabs: the pluck on the root with effect 0xy running through the
// whole bar, so each hit shimmers through the triad.
void stabBar(Pattern& p, int bar, const Chord& chord, const char* rhythm) {
    // Below the lead, so that the shimmer does not cover the tune.
    const int root = rootFrom(chord, pitch("G3"));
    const uint8_t arp = chord.minor ? 0x37 : 0x47;
    for (int i = 0; i < RowsPerBar; ++i) {
        const int row = bar * RowsPerBar + i;
        if (rhythm[i] == 'x')
            note(p, row, Chords, PluckVoice, root, Arpeggio, arp);
        else
            effect(p, row, Chords, Arpeggio, arp);
    }
}

// Broken chords on the pluck, one note every `step` rows, walking the four
// chord tones (root, third, fifth, octave) in the order `walk` gives.
void brokenBar(Pattern& p, int ch, int bar, const Chord& chord, int step, int volume = -1) {
    static const int walk[] = {0, 1, 2, 3, 2, 1, 2, 1, 0, 1, 2, 3, 2, 3, 2, 1};
    int root = rootFrom(chord, pitch("E4"));
    if (root > pitch("A4")) root -= 12;
    const int tones[] = {root, root + (chord.minor ? 3 : 4), root + 7, root + 12};
    for (int i = 0, k = 0; i < RowsPerBar; i += step, ++k) {
        const int row = bar * RowsPerBar + i;
        const int midi = tones[walk[k % 16]];
        if (volume >= 0)
            note(p, row, ch, PluckVoice, midi, SetVolume, volume);
        else
            note(p, row, ch, PluckVoice, midi);
    }
}

// A pad chord for a bar; a chord that goes on is not struck again.
void padBar(Pattern& p, int ch, int bar, const Chord& chord, const Chord* before, int volume) {
    if (before && std::strcmp(before->root, chord.root) == 0 && before->minor == chord.minor)
        return;
    const Instrument pad{chord.minor ? PadMinor : PadMajor, 48};
    const int root = rootFrom(chord, pitch("E3"));
    note(p, bar * RowsPerBar, ch, pad, root, SetVolume, volume);
}

struct Progression {
    Chord bars[4];
};

// The lead's lines, a bar per group.
constexpr const char* HookA1 = "E5:3 E5:3 D5:2 C5:2 D5:2 E5:4 | F5:3 E5:3 D5:2 C5:4 A4:4 |"
                               "G4:3 C5:3 E5:2 G5:4 E5:2 D5:2 | D5:6 B4:2 G4:4 A4:2 B4:2";
constexpr const char* HookA2 = "E5:3 E5:3 D5:2 C5:2 D5:2 E5:4/ | A5:3 G5:3 F5:2 E5:2 F5:2 C5:4 |"
                               "G5:3 E5:3 C5:2 D5:4 E5:4 | D5:3 C5:3 B4:2 G4:8~";
constexpr const char* LineB1 = "A4:3 C5:3 F5:2 E5:4 C5:4 | B4:3 D5:3 G5:6 F5:2 E5:2 |"
                               "E5:3 G5:3 B5:2 A5:2 G5:2 E5:4 | A5:12~ E5:2 G5:2";
constexpr const char* LineB2 = "A5:3 A5:3 G5:2 F5:2 G5:2 A5:4 | B5:3 B5:3 A5:2 G5:2 A5:2 B5:4 |"
                               "G5:3 E5:3 C5:2 E5:2 G5:2 E5:4 | G#5:6 F#5:2 E5:4 D5:2 B4:2";
constexpr const char* LineBreak = "E5:6 D5:2 C5:8 | A4:6 C5:2 F5:8 | E5:6 D5:2 C5:4 D5:4 |"
                                  "D5:8 B4:4 G4:2 r:2";
constexpr const char* LineBuild = "r:16 | r:8 C5:8 | D5:16~ | E5:8~ r:8";

const Progression Verse{{{"A", true}, {"F", false}, {"C", false}, {"G", false}}};
const Progression Climb{{{"F", false}, {"G", false}, {"E", true}, {"A", true}}};
const Progression Turn{{{"F", false}, {"G", false}, {"C", false}, {"E", false}}};
const Progression Build{{{"F", false}, {"G", false}, {"E", false}, {"E", false}}};

constexpr const char* Tresillo = "x..x..x.x..x..x.";
constexpr const char* BeatA = "K.HhS.HhK.KhS.Hh";
constexpr const char* BeatAFirst = "C...S.HhK.KhS.Hh";
constexpr const char* BeatAFill = "K.HhS.HhK.sRRRRR";
constexpr const char* BeatB = "K.HhS.O.K.KhS.O.";
constexpr const char* BeatBFirst = "C...S.O.K.KhS.O.";
constexpr const char* BeatBFill = "K.HhS.O.RRRRRRRR";
constexpr const char* BassPump = "L.H.L.H.L.H.L.H.";
constexpr const char* BassDrive = "L..L..H.L.L.H.F.";

Pattern introOne() {
    Pattern p(4);
    effect(p, 0, Drums, SetSpeed, 6);
    for (int bar = 0; bar < 4; ++bar) {
        padBar(p, Chords, bar, Verse.bars[bar], bar ? &Verse.bars[bar - 1] : nullptr, 42);
        brokenBar(p, LeadChannel, bar, Verse.bars[bar], 1, 22 + 5 * bar);
    }
    effect(p, 0, BassChannel, SetSpeed, 125); // parameters from 32 up set the BPM
    drums(p, 2, "..h...h...h...h.");
    drums(p, 3, "..h...h...h.RRRR", 12, 40);
    return p;
}

Pattern introTwo() {
    Pattern p(4);
    for (int bar = 0; bar < 4; ++bar) {
        padBar(p, Chords, bar, Verse.bars[bar], bar ? &Verse.bars[bar - 1] : nullptr, 30);
        brokenBar(p, LeadChannel, bar, Verse.bars[bar], 1, 30);
        bassBar(p, bar, Verse.bars[bar], "L.L.L.L.L.L.L.L.", 28 + 3 * bar);
    }
    drums(p, 0, "K.h.K.h.K.h.K.h.");
    drums(p, 1, "K.h.K.h.K.h.K.h.");
    drums(p, 2, "K.H.K.H.K.H.K.H.");
    drums(p, 3, "K.H.K.H.K.RRRRRR", 24, 60);
    return p;
}

Pattern verse(const char* line, bool fill) {
    Pattern p(4);
    for (int bar = 0; bar < 4; ++bar) {
        stabBar(p, bar, Verse.bars[bar], Tresillo);
        bassBar(p, bar, Verse.bars[bar], BassPump);
        drums(p, bar, bar == 0 ? BeatAFirst : bar == 3 && fill ? BeatAFill : BeatA);
    }
    melody(p, LeadChannel, 0, line, LeadVoice);
    return p;
}

Pattern chorus(const Progression& prog, const char* line) {
    Pattern p(4);
    for (int bar = 0; bar < 4; ++bar) {
        stabBar(p, bar, prog.bars[bar], Tresillo);
        bassBar(p, bar, prog.bars[bar], BassDrive);
        drums(p, bar, bar == 0 ? BeatBFirst : bar == 3 && &prog == &Turn ? BeatBFill : BeatB);
    }
    melody(p, LeadChannel, 0, line, LeadVoice);
    return p;
}

// The drums stop; the pads take their channel and the chord channel echoes
// the lead three rows late and softly.
Pattern breakdown() {
    Pattern p(4);
    for (int bar = 0; bar < 4; ++bar) {
        padBar(p, Drums, bar, Verse.bars[bar], bar ? &Verse.bars[bar - 1] : nullptr, 38);
        bassBar(p, bar, Verse.bars[bar], bar == 3 ? "L.......L...-..." : "L...............", 26);
    }
    melody(p, LeadChannel, 0, LineBreak, LeadVoice, 34);
    melody(p, Chords, 3, "E5:6 D5:2 C5:8 | A4:6 C5:2 F5:8 | E5:6 D5:2 C5:4 D5:4 | D5:8 B4:4 G4:1",
           LeadVoice, 14);
    return p;
}

Pattern build() {
    Pattern p(4);
    for (int bar = 0; bar < 4; ++bar) {
        brokenBar(p, Chords, bar, Build.bars[bar], 1, 20 + 8 * bar);
        bassBar(p, bar, Build.bars[bar], bar < 2 ? "L.......L......." : "L.L.L.L.L.L.L.L.");
    }
    drums(p, 0, "K...K...K...K...");
    drums(p, 1, "K...K...K...K.h.");
    drums(p, 2, "K.s.K.s.K.s.K.s.");
    drums(p, 3, "RRRRRRRRRRRRRRRR", 16, 64);
    melody(p, LeadChannel, 0, LineBuild, LeadVoice);
    return p;
}

modwriter::Module compose() {
    modwriter::Module m;
    m.title = "amusement liz";
    m.samples = {synth::kick(),      synth::snare(),   synth::closedHat(), synth::openHat(),
                 synth::kickCrash(), synth::bass(),    synth::lead(),      synth::pluck(),
                 synth::pad(true),   synth::pad(false)};
    // The rest of the sample names carry the credits, as trackers did.
    const char* notes[] = {"", "composed and",   "synthesised by", "vellorum modgen",
                           "", "loops from the", "first chorus"};
    for (const char* n : notes) {
        modwriter::Sample s;
        s.name = n;
        s.volume = 0;
        m.samples.push_back(s);
    }
    m.patterns.push_back(introOne());            // 0
    m.patterns.push_back(introTwo());            // 1
    m.patterns.push_back(verse(HookA1, false));  // 2
    m.patterns.push_back(verse(HookA2, true));   // 3
    m.patterns.push_back(chorus(Climb, LineB1)); // 4
    m.patterns.push_back(chorus(Turn, LineB2));  // 5
    m.patterns.push_back(breakdown());           // 6
    m.patterns.push_back(build());               // 7
    m.order = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5};
    m.restart = 2;
    return m;
}

void dump(const modwriter::Module& m) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        std::printf("pattern %zu\n", p);
        for (int row = 0; row < modwriter::RowsPerPattern; ++row) {
            std::printf("%02d", row);
            for (int ch = 0; ch < 4; ++ch) {
                const Cell& c = m.patterns[p].at(row, ch);
                if (c.note < 36)
                    std::printf(" | %s%d", names[c.note % 12], c.note / 12 + 1);
                else
                    std::printf(" | ---");
                std::printf(" %02X %X%02X", c.sample, c.effect, c.param);
            }
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modgen OUTPUT.mod [--dump]\n");
        return 2;
    }
    const modwriter::Module module = compose();
    if (argc > 2 && std::strcmp(argv[2], "--dump") == 0) dump(module);
    const std::vector<uint8_t> bytes = modwriter::write(module);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail(std::string("cannot write ") + argv[1]);
    return 0;
}
