// The stand-in PC as a whole: it owns the VGA adapter, the BIOS keyboard, the
// DOS services and the sound card, keeps virtual time, and talks to a Host
// (the window, the headless runner, or a test) through the Host interface.
// Exactly one Machine is current at a time; the free functions in vga::,
// bios::, dos:: and music:: act on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Machine;

// A picture as a monitor shows it, 0x00RRGGBB per pixel, row-major.
// Sizes: 720x400 text mode, 640x480 mode 12h, 320x240 photo screen
// (line doubling undone), 320x200 plain mode 13h.
struct Picture {
    static constexpr int MaxWidth = 720;
    static constexpr int MaxHeight = 480;
    int width = 0;
    int height = 0;
    uint32_t pixels[MaxWidth * MaxHeight];
};

// The sound the machine renders: this many frames a second, each a left and
// a right 16-bit signed sample in native byte order.
inline constexpr int AudioSampleRate = 44100;
// The ports the sound card can be set to answer at, one every 10h.
inline constexpr int FirstCardPort = 0x220;
inline constexpr int LastCardPort = 0x290;

struct MachineConfig {
    int gusPort = 0; // where the sound card answers: 0 any port, else FirstCardPort..LastCardPort
    std::string currentDirectory = "."; // the program's current directory
    bool renderSound = true;            // false: the card plays silently (no mixing at all)
    // The size of the program's image, which the loader places behind the
    // program segment prefix (the program supplies it; 0 for a test that
    // drives the platform without one). The stack segment follows it.
    uint32_t programBytes = 0;
};

// What the machine asks of the world around it.
class Host {
  public:
    virtual ~Host() = default;
    // At the start of every vertical retrace; `frame` counts retraces since
    // power-on, from 0. The host may ask for the picture, press keys, or stop.
    virtual void onRetrace(Machine& machine, uint64_t frame) = 0;
    // The program looks for a key (INT 16h 00h, 10h or 11h) and none waits.
    virtual void onKeyWanted(Machine& machine) { (void)machine; }
    // Bytes the program printed through DOS, in code page 437.
    virtual void onConsoleOutput(const uint8_t* text, size_t count) {
        (void)text;
        (void)count;
    }
    // A mode set cleared the screen (the console transcript may want a fresh line).
    virtual void onScreenCleared() {}
    // One line of diagnostics (see platform/diag.h), without a line end. The
    // host alone decides where it goes: the platform itself prints nothing.
    virtual void onDiagnostic(const char* line) = 0;
    // The program is about to read `count` bytes at `offset` of a file it
    // opened; `path` is the file as the host's file system names it. A host
    // whose files arrive while the program runs (the web page fetches a
    // report's photos as they are read) has those bytes in place before it
    // returns; virtual time stands still meanwhile.
    virtual void onFileRead(const char* path, uint64_t offset, size_t count) {
        (void)path;
        (void)offset;
        (void)count;
    }
};

// The program a machine runs, as Machine::run starts it. A host that does
// more around the program's own entry (keeping the last screen on show, say)
// keeps what it needs for that in the object.
class Program {
  public:
    virtual ~Program() = default;
    // Sets the program's variables to their initial values, as loading it
    // from disk does.
    virtual void load() = 0;
    // Start-up onwards. Returning ends the run as INT 20h does; the program
    // may also end through dos::terminate, and the host through Machine::stop.
    virtual void entry() = 0;
};

// A program given as two plain functions, for a caller that keeps nothing
// else; nullptr for either does nothing.
class ProgramFunctions final : public Program {
  public:
    ProgramFunctions(void (*load)(), void (*entry)()) : load_(load), entry_(entry) {}
    void load() override {
        if (load_) load_();
    }
    void entry() override {
        if (entry_) entry_();
    }

  private:
    void (*load_)();
    void (*entry_)();
};

class Vga;
class Keyboard;
class Bios;
class Dos;
class MusicCard;

class Machine {
  public:
    explicit Machine(Host& host, MachineConfig config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Powers on, loads the program, runs its entry until the program
    // terminates or the host stops the run, and returns the exit status.
    int run(Program& program);

    // From a host callback: ends the run at once with that status.
    [[noreturn]] void stop(int exitStatus);

    // Types a key into the BIOS buffer; false when the buffer is full (the key is dropped).
    bool pressKey(uint8_t scanCode, uint8_t character);

    // Retraces since power-on: while onRetrace(machine, k) runs it is k + 1.
    uint64_t frame() const;
    int64_t timePicoseconds() const; // virtual time since power-on
    double refreshRate() const;      // of the current timing, in Hz

    // The picture of the current retrace, and whether anything that shows
    // (memory, DAC, display registers) changed since the last scanout.
    void scanout(Picture& picture);
    bool pictureChanged() const;

    // At AudioSampleRate, 16-bit signed native-endian stereo. Safe to call from the
    // host's audio thread while the program runs.
    void renderAudio(int16_t* stereo, size_t frames);

    Host& host() { return host_; }
    const MachineConfig& config() const { return config_; }
    Vga& vga() { return *vga_; }
    Keyboard& keyboard() { return *keyboard_; }
    Bios& bios() { return *bios_; }
    Dos& dos() { return *dos_; }
    MusicCard& musicCard() { return *music_; }

    // For a host that keeps the last screen on show once the program has
    // ended (called from within the entry of the Program that run() started):
    // lets virtual time run to the start of the next vertical retrace.
    void runToNextRetrace();

    // Called by the platform when it lets time run (internal).
    void advanceTo(int64_t picoseconds);

    // Back to the state after power-on and the BIOS start-up (text mode 03h,
    // time 0, frame 0, empty keyboard, fresh DOS arena). run() does this first;
    // a test that drives the platform directly may call it too.
    void powerOn();
    // Makes this the machine that vga::, bios::, dos:: and music:: act on.
    // The newest machine is current from its construction on, and run() makes
    // its machine current.
    void makeCurrent();

  private:
    Host& host_;
    MachineConfig config_;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<MusicCard> music_;
};

// The machine the program runs on now (there must be one).
Machine& current();
// The same, or nullptr when no machine exists.
Machine* currentOrNull();

// Thrown by dos::terminate and Machine::stop, caught by Machine::run: the one
// exception in the system, carrying the exit status to the host.
struct ProgramExit {
    int status;
};

} // namespace platform
