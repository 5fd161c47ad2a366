// The BIOS side of the stand-in PC: the keyboard's type-ahead buffer and the
// video BIOS state (current mode, cursor) behind the bios:: services and
// the DOS console.
#pragma once
#include <cstdint>

namespace platform {

class Machine;

// The 16-word ring of the BIOS keyboard buffer: one slot always stays empty,
// so it holds 15 keys, and a key typed into a full buffer is dropped.
class Keyboard {
  public:
    static constexpr int Capacity = 15;

    void clear() { head_ = tail_ = 0; }
    bool empty() const { return head_ == tail_; }
    int count() const { return (tail_ - head_ + Slots) % Slots; }
    bool push(uint16_t key) {
        const int next = (tail_ + 1) % Slots;
        if (next == head_) return false;
        ring_[tail_] = key;
        tail_ = next;
        return true;
    }
    uint16_t pop() {
        const uint16_t key = ring_[head_];
        head_ = (head_ + 1) % Slots;
        return key;
    }

  private:
    static constexpr int Slots = Capacity + 1;
    uint16_t ring_[Slots] = {};
    int head_ = 0;
    int tail_ = 0;
};

// Video BIOS data: what INT 10h remembers between calls.
class Bios {
  public:
    explicit Bios(Machine& machine) : machine_(machine) {}

    void reset();
    void setVideoMode(uint8_t mode);
    // INT 10h 0Eh on page 0: the character at the cursor (CR, LF, BS and BEL
    // handled), wrap at the last column, scroll at the last row. Only text
    // modes show the characters; in graphics modes the cursor still moves.
    void teletype(uint8_t character, uint8_t attribute = 0x07);

    uint8_t videoMode() const { return mode_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    void setCursor(int row, int column);

    static constexpr int Columns = 80;
    static constexpr int Rows = 25;

  private:
    void scrollUp();
    void writeCell(int row, int column, uint8_t character, uint8_t attribute);

    Machine& machine_;
    uint8_t mode_ = 0x03;
    int row_ = 0;
    int column_ = 0;
};

} // namespace platform
