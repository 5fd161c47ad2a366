// The data chunk: writing a data set out and reading one back with every
// check (the layout is in dataset/data_set.h).
#include "dataset/data_set.h"

#include "lib/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dataset {

namespace {

// Four letters and a zero byte, so name also works as a C string in messages; the chunk itself
// gets the four letters without the zero. indexOf() matches a tag by its address, so pass the
// constants below and not a copy.
struct Tag {
    char name[5];
};

// The sections, each by its four-letter tag.
namespace tag {
constexpr Tag Title{"TITL"}, MenuPalette{"PALM"}, TextPalette{"PALT"}, GlyphFont{"GLYF"},
    CaptionFont{"CFNT"}, Labels{"LABL"}, Menu{"MENU"}, Lists{"LIST"}, Texts{"TEXT"},
    Captions{"CAPT"}, MenuBackground{"MBKG"}, Banner{"BANR"}, BottomStrip{"BSTR"},
    CaptionBackground{"CBKG"}, StartBanner{"SBAN"}, ExitScreen{"EXIT"}, StartRow{"STRT"};
} // namespace tag

// A tag's place here is its index in Reader's bodies_. The order need not be that of the chunk,
// since sections() looks names up. A new tag must be listed here and also be written by
// encodeChunk(), which puts SectionCount in the header as the number of sections that follow.
constexpr const Tag* AllTags[] = {&tag::Title,          &tag::MenuPalette,
                                  &tag::TextPalette,    &tag::GlyphFont,
                                  &tag::CaptionFont,    &tag::Labels,
                                  &tag::Menu,           &tag::Lists,
                                  &tag::Texts,          &tag::Captions,
                                  &tag::MenuBackground, &tag::Banner,
                                  &tag::BottomStrip,    &tag::CaptionBackground,
                                  &tag::StartBanner,    &tag::ExitScreen,
                                  &tag::StartRow};
constexpr int SectionCount = sizeof AllTags / sizeof AllTags[0];
// The four letters and a 32-bit body length.
constexpr size_t SectionHeaderSize = 8;

// Low byte first. Bits above the lowest 16 are dropped: 0x12345 is written as 45 23.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Overwrites four bytes already in out, low byte first, for values known only after the rest is
// written. It does not grow out, so at + 4 must not pass its end.
void set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// No bounds check here or in get32(): the caller must first make sure the bytes are there.
uint16_t get16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t get32(std::span<const uint8_t> b, size_t at) {
    // The high half is widened to unsigned before the shift; as a promoted int, a value of 0x8000
    // or more would be shifted into the sign bit.
    return get16(b, at) | static_cast<uint32_t>(get16(b, at + 2)) << 16;
}

void section(Bytes& out, const Tag& tag, std::span<const uint8_t> body) {
    out.insert(out.end(), tag.name, tag.name + 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// A view, not a copy: the string must outlive the span.
std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One section's body as found, with where it starts in the chunk.
struct Body {
    // A view into the chunk given to Reader, valid while the caller's buffer is. The four bytes
    // before offset are the section's length field, so faults about a wrong size are reported at
    // offset - 4.
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    bool found = false;
};

// Compares addresses, not letters, and gives -1 for a tag that is not in AllTags. body() uses the
// result as an index unchecked, so it must be called with listed tags.
int indexOf(const Tag& tag) {
    for (int i = 0; i < SectionCount; ++i)
        if (AllTags[i] == &tag) return i;
    return -1;
}

// Reads the sections into a set; the first fault stops it and is kept.
// (A fault is returned, not thrown: a damaged chunk is ordinary input.)
class Reader {
  public:
    // Keeps a view of the chunk, so the bytes must stay alive until read() is done.
    explicit Reader(std::span<const uint8_t> chunk) : chunk_(chunk) {}

    // On false, fault() tells why and the set may be partly filled; parseChunk() then drops it.
    bool read(DataSet& set);
    const ChunkFault& fault() const { return fault_; }

  private:
    // Returns false so that a check can record its fault and leave in one statement.
    bool fail(size_t offset, std::string what) {
        fault_ = {offset, std::move(what)};
        return false;
    }
    // Must run before sections(): it sets photos_, version_ and end_, which the later steps rely
    // on.
    bool header(uint16_t& sections);
    bool sections(uint16_t count);
    // Meaningful after sections() has succeeded. By then each listed section has been found,
    // except perhaps the start row of a version 1 chunk.
    const Body& body(const Tag& tag) const { return bodies_[indexOf(tag)]; }
    bool fixed(const Tag& tag, size_t size, Bytes& out);
    // also names one extra value allowed outside lo..hi. The default of -1 equals no byte, so it
    // allows none.
    bool ranged(const Tag& tag, size_t size, uint8_t lo, uint8_t hi, const char* what, Bytes& out,
                int also = -1);
    bool title(std::string& out);
    bool lists(std::vector<Bytes>& out);
    bool texts(std::vector<Bytes>& out);
    bool menu(size_t lists, size_t texts, std::array<MenuRow, limits::Rows>& out);
    bool console(const Tag& tag, size_t room, int maxLines, const char* what, Bytes& out);
    bool startRow(int& out);

    std::span<const uint8_t> chunk_;
    size_t end_ = 0; // of the sections: the trailer's start, or the chunk's end
    uint16_t version_ = 0;
    Body bodies_[SectionCount];
    // The photo count from the header, the upper bound for the numbers in the photo lists.
    int photos_ = 0;
    ChunkFault fault_;
};

// Checks the fixed fields in an order that makes each read possible and each message fit: magic at
// 0, version at 8, photo count at 10, total size at 12, checksum at 16, section count at 20 and
// two reserved bytes at 22.
bool Reader::header(uint16_t& sections) {
    const auto chunk = chunk_;
    if (!startsChunk(chunk)) return fail(0, "not a data chunk");
    // Ten bytes reach just past the version. It is judged before the full header is asked for, so
    // a short chunk of a newer version is reported as newer and not as cut short.
    if (chunk.size() < 10) return fail(chunk.size(), "cut short in its header");
    const uint16_t version = get16(chunk, 8);
    if (version > ChunkVersion)
        return fail(8, "format version " + std::to_string(version) +
                           " is newer than this program's " + std::to_string(ChunkVersion));
    if (version == 0) return fail(8, "format version 0 does not exist");
    if (chunk.size() < ChunkHeaderSize) return fail(chunk.size(), "cut short in its header");
    photos_ = get16(chunk, 10);
    if (photos_ > limits::MaxPhotos)
        return fail(10, "holds " + std::to_string(photos_) + " photos, at most " +
                            std::to_string(limits::MaxPhotos) + " can have captions");
    const uint32_t size = get32(chunk, 12);
    // The stored size must match exactly. Fewer bytes and extra bytes get messages of their own,
    // and the checksum below can then take all that follows the header.
    if (size > chunk.size())
        return fail(chunk.size(), "cut short: " + std::to_string(chunk.size()) + " of its " +
                                      std::to_string(size) + " bytes are there");
    if (size < chunk.size())
        return fail(size, std::to_string(chunk.size() - size) + " bytes follow its end");
    // Covers everything behind the header, the trailer included, but not the header's own fields.
    // From version 2 on, the trailer vouches for the first 16 bytes of those.
    if (crc32(chunk.subspan(ChunkHeaderSize)) != get32(chunk, 16))
        return fail(16, "damaged: its checksum does not match its contents");
    if (get16(chunk, 22) != 0) return fail(22, "reserved header bytes are not zero");
    sections = get16(chunk, 20);
    version_ = version;
    end_ = chunk.size();
    if (version >= 2) {
        // Keeps the subtraction below from wrapping and leaves end_ at or behind the header's end,
        // which sections() needs for its own subtraction.
        if (chunk.size() < ChunkHeaderSize + ChunkTrailerSize)
            return fail(chunk.size(), "cut short: it has no room for its trailer");
        end_ = chunk.size() - ChunkTrailerSize;
        const auto trailer = chunk.subspan(end_);
        if (!std::equal(std::begin(ChunkTrailerMagic), std::end(ChunkTrailerMagic),
                        trailer.begin()))
            return fail(end_, "its trailer is damaged");
        // The trailer repeats the total size and holds a checksum of the chunk's first 16 bytes:
        // magic, version, photo count and size. A change to the photo count, which the main
        // checksum does not cover, shows up here.
        if (get32(trailer, 8) != size || get32(trailer, 12) != crc32(chunk.first(16)))
            return fail(end_ + 8, "its trailer does not match its header");
    }
    return true;
}

// Walks the sections in whatever order they come and notes where each body lies, without looking
// inside. Afterwards the sections must fill the space up to end_ exactly, and none that the
// version needs may be missing.
bool Reader::sections(uint16_t count) {
    const auto chunk = chunk_.first(end_);
    size_t at = ChunkHeaderSize;
    for (int s = 0; s < count; ++s) {
        // at does not pass chunk.size(), because each length is checked before at moves on, so
        // this difference cannot wrap.
        if (chunk.size() - at < SectionHeaderSize)
            return fail(at, "section " + std::to_string(s) + " is cut short in its header");
        // Not zero-terminated: the length field follows directly. Hence memcmp over four bytes,
        // and the copy in shown for messages, with a question mark for each unprintable byte.
        const char* name = reinterpret_cast<const char*>(&chunk[at]);
        int which = -1;
        for (int t = 0; t < SectionCount; ++t)
            if (std::memcmp(name, AllTags[t]->name, 4) == 0) which = t;
        std::string shown;
        for (int k = 0; k < 4; ++k)
            shown += (name[k] >= 0x20 && name[k] < 0x7F) ? name[k] : '?';
        // Version 1 has no start row.
        if (which < 0 || (version_ < 2 && AllTags[which] == &tag::StartRow))
            return fail(at, "unknown section '" + shown + "'");
        // This also bounds the loop: a count larger than the number of known tags must end in an
        // unknown or a repeated section.
        if (bodies_[which].found) return fail(at, "a second " + shown + " section");
        const uint32_t length = get32(chunk, at + 4);
        // Written as a subtraction so that a huge length cannot overflow a sum. The header check
        // above makes sure that the remainder is not negative.
        if (length > chunk.size() - at - SectionHeaderSize)
            return fail(at + 4, shown + " section of " + std::to_string(length) +
                                    " bytes runs past the chunk's end");
        bodies_[which] = {chunk.subspan(at + SectionHeaderSize, length), at + SectionHeaderSize,
                          true};
        at += SectionHeaderSize + length;
    }
    if (at != chunk.size()) return fail(at, "bytes behind the last section");
    // Reported at offset 20, the section count in the header, as a missing section has no place of
    // its own.
    for (int t = 0; t < SectionCount; ++t)
        if (!bodies_[t].found && (version_ >= 2 || AllTags[t] != &tag::StartRow))
            return fail(20, std::string("no ") + AllTags[t]->name + " section");
    return true;
}

// Copies a section whose size must be exact. The fault points at the length field: for a body at
// 32 that is byte 28.
bool Reader::fixed(const Tag& tag, size_t size, Bytes& out) {
    const Body& b = body(tag);
    if (b.bytes.size() != size)
        return fail(b.offset - 4, std::string(tag.name) + " section has " +
                                      std::to_string(b.bytes.size()) + " bytes, need " +
                                      std::to_string(size));
    out.assign(b.bytes.begin(), b.bytes.end());
    return true;
}

// fixed() plus a check of each byte. The caption font passes 0, 0 and 13, so its bytes may be 0 or
// 13 and nothing else.
bool Reader::ranged(const Tag& tag, size_t size, uint8_t lo, uint8_t hi, const char* what,
                    Bytes& out, int also) {
    if (!fixed(tag, size, out)) return false;
    for (size_t i = 0; i < out.size(); ++i)
        if ((out[i] < lo || out[i] > hi) && out[i] != also)
            return fail(body(tag).offset + i, std::string(what) + ": " + describeByte(out[i]) +
                                                  " at byte " + std::to_string(i) +
                                                  " is out of range");
    return true;
}

bool Reader::title(std::string& out) {
    const Body& b = body(tag::Title);
    if (b.bytes.empty() || b.bytes.size() > limits::MaxTitleBytes)
        return fail(b.offset - 4, "the title has " + std::to_string(b.bytes.size()) +
                                      " bytes, need 1.." + std::to_string(limits::MaxTitleBytes));
    // The title goes to the window manager and the terminal.
    const std::string_view text(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    if (const size_t at = firstNonText(text); at != std::string_view::npos)
        return fail(b.offset + at, "the title is not UTF-8 text at byte " + std::to_string(at));
    out.assign(b.bytes.begin(), b.bytes.end());
    return true;
}

// Splits the block at each 0xFF, which is dropped from the stored lists: 01 02 FF 03 FF gives {1,
// 2} and {3}. No lists at all is accepted here, but an empty list is not.
bool Reader::lists(std::vector<Bytes>& out) {
    const Body& b = body(tag::Lists);
    if (b.bytes.size() > limits::PhotoListBlock)
        return fail(b.offset - 4, "the photo lists take " + std::to_string(b.bytes.size()) +
                                      " bytes, room for " + std::to_string(limits::PhotoListBlock));
    Bytes list;
    for (size_t i = 0; i < b.bytes.size(); ++i) {
        const uint8_t n = b.bytes[i];
        const std::string name = "photo list " + std::to_string(out.size());
        // Tested before the range check, so 0xFF ends a list and cannot be taken for a photo
        // number.
        if (n == 0xFF) {
            if (list.empty()) return fail(b.offset + i, name + " is empty");
            // out holds the finished lists, so this refuses the one that would go past the limit,
            // before it is added.
            if (static_cast<int>(out.size()) == limits::MaxLists)
                return fail(b.offset + i,
                            "more than " + std::to_string(limits::MaxLists) + " photo lists");
            out.push_back(std::move(list));
            // A moved-from vector has an unspecified content; clearing it makes it a fresh, empty
            // list.
            list.clear();
        } else if (n < 1 || n > photos_) {
            return fail(b.offset + i, name + " names photo " + std::to_string(n) +
                                          ", the file holds " + std::to_string(photos_));
        } else {
            list.push_back(n);
        }
    }
    // Numbers left over here were not closed by 0xFF, so the last list may be incomplete.
    if (!list.empty())
        return fail(b.offset + b.bytes.size(),
                    "photo list " + std::to_string(out.size()) + " has no closing 0xFF");
    return true;
}

// Splits the block into texts, each of printable ASCII with 0xFF as line end and closed by 0x00.
// The bytes 41 FF 00 42 FF 00 give two texts of three bytes each.
bool Reader::texts(std::vector<Bytes>& out) {
    const Body& b = body(tag::Texts);
    if (b.bytes.size() > limits::TextPageBlock)
        return fail(b.offset - 4, "the texts take " + std::to_string(b.bytes.size()) +
                                      " bytes, room for " + std::to_string(limits::TextPageBlock));
    size_t start = 0;
    for (size_t i = 0; i < b.bytes.size(); ++i) {
        const uint8_t c = b.bytes[i];
        const std::string name = "text " + std::to_string(out.size());
        if (c == 0x00) {
            // The first test catches a text without any content, and keeps b.bytes[i - 1] from
            // reading before the block or into the text before.
            if (i == start || b.bytes[i - 1] != 0xFF)
                return fail(b.offset + i, name + " does not end with a line end");
            if (static_cast<int>(out.size()) == limits::MaxTexts)
                return fail(b.offset + start,
                            "more than " + std::to_string(limits::MaxTexts) + " texts");
            // The closing 0x00 is kept in the text, unlike the 0xFF of a photo list. encodeChunk()
            // relies on this and joins the texts without adding anything.
            out.emplace_back(b.bytes.begin() + start, b.bytes.begin() + i + 1);
            start = i + 1;
        } else if (c != 0xFF && (c < 32 || c > 126)) {
            return fail(b.offset + i, name + " holds " + describeByte(c));
        }
    }
    if (start != b.bytes.size())
        return fail(b.offset + b.bytes.size(),
                    "text " + std::to_string(out.size()) + " has no closing 0x00");
    return true;
}

// Two bytes a row, kind and index: 0 opens nothing, 1 a photo list, 2 a text. Row 3 is at bytes 6
// and 7. The counts passed in must be those of the lists and texts already read, so that no row
// points past them.
bool Reader::menu(size_t lists, size_t texts, std::array<MenuRow, limits::Rows>& out) {
    Bytes bytes;
    if (!fixed(tag::Menu, 2 * limits::Rows, bytes)) return false;
    const size_t at = body(tag::Menu).offset;
    for (int row = 0; row < limits::Rows; ++row) {
        const uint8_t kind = bytes[2 * row];
        const uint8_t index = bytes[2 * row + 1];
        const size_t where = at + 2 * static_cast<size_t>(row);
        const std::string name = "menu row " + std::to_string(row);
        if (kind > 2) return fail(where, name + " opens something of kind " + std::to_string(kind));
        // An unused index has to be zero, so a row that opens nothing has one valid form.
        if (kind == 0 && index != 0) return fail(where + 1, name + " opens nothing but names one");
        if (kind == 1 && index >= lists)
            return fail(where + 1, name + " opens photo list " + std::to_string(index) +
                                       ", there are " + std::to_string(lists));
        if (kind == 2 && index >= texts)
            return fail(where + 1, name + " opens text " + std::to_string(index) + ", there are " +
                                       std::to_string(texts));
        // The cast is sound because kinds above 2 were refused above.
        out[row] = {static_cast<RowKind>(kind), index};
    }
    return true;
}

// A console text goes to DOS print string, so it holds its "$" once, last.
bool Reader::console(const Tag& tag, size_t room, int maxLines, const char* what, Bytes& out) {
    const Body& b = body(tag);
    if (b.bytes.empty() || b.bytes.size() > room)
        return fail(b.offset - 4, std::string(what) + " has " + std::to_string(b.bytes.size()) +
                                      " bytes, room for " + std::to_string(room));
    const auto dollar = std::find(b.bytes.begin(), b.bytes.end(), '$');
    // find gives the first dollar sign, so if that is the last byte there is exactly one. The text
    // is known not to be empty, which makes end() - 1 valid.
    if (dollar != b.bytes.end() - 1)
        return fail(b.offset + static_cast<size_t>(dollar - b.bytes.begin()),
                    std::string(what) + (dollar == b.bytes.end() ? " has no closing '$'"
                                                                 : " has a '$' before its end"));
    // Lines of the characters the text screen has, ended as DOS ends them:
    // no control byte reaches the screen or a terminal.
    int lines = 1;
    size_t lineStart = 0;
    // Stops before the closing dollar sign, which counts neither as a character nor towards the
    // line's width.
    for (size_t i = 0; i + 1 < b.bytes.size(); ++i) {
        const uint8_t c = b.bytes[i];
        // CR and LF are accepted as a pair. Either one alone falls through to the control code
        // check and is refused.
        if (c == '\r' && i + 2 < b.bytes.size() && b.bytes[i + 1] == '\n') {
            ++lines;
            // Steps onto the LF and starts the line behind it: with CR at 5, i becomes 6 and
            // lineStart 7, and the loop goes on at 7.
            lineStart = ++i + 1;
            continue;
        }
        // Bytes from 0x80 up pass, as the text screen has characters for them.
        if (c < 0x20 || c == 0x7F)
            return fail(b.offset + i, std::string(what) + " holds " + describeByte(c) +
                                          ", a control code, in line " + std::to_string(lines));
        if (i - lineStart + 1 > static_cast<size_t>(limits::ConsoleWidth))
            return fail(b.offset + i, std::string(what) + ": line " + std::to_string(lines) +
                                          " is longer than " +
                                          std::to_string(limits::ConsoleWidth) + " characters");
    }
    // Lines are counted from 1 and each CR LF adds one, so a text that ends in CR LF before its
    // dollar sign has an empty last line in the count.
    if (lines > maxLines)
        return fail(b.offset - 4, std::string(what) + " has " + std::to_string(lines) +
                                      " lines, at most " + std::to_string(maxLines));
    out.assign(b.bytes.begin(), b.bytes.end());
    return true;
}

bool Reader::startRow(int& out) {
    // sections() lets this section be missing in version 1 alone, so such a chunk gets the default
    // row.
    if (!body(tag::StartRow).found) {
        out = limits::DefaultStartRow;
        return true;
    }
    Bytes row;
    if (!ranged(tag::StartRow, 1, 0, limits::Rows - 1, "the start row", row)) return false;
    out = row[0];
    return true;
}

// Stops at the first check that fails. The order matters in two places: header() and sections()
// come before any body is used, and lists() and texts() before menu(), whose arguments are their
// counts.
bool Reader::read(DataSet& set) {
    uint16_t count = 0;
    if (!header(count) || !sections(count)) return false;
    set.photoCount = photos_;
    Bytes menuPalette, textPalette;
    if (!title(set.title) ||
        !ranged(tag::MenuPalette, limits::Palette, 0, 63, "the menu palette", menuPalette) ||
        !ranged(tag::TextPalette, limits::Palette, 0, 63, "the text palette", textPalette) ||
        !fixed(tag::GlyphFont, limits::GlyphFont, set.glyphFont) ||
        !ranged(tag::CaptionFont, limits::CaptionFont, 0, 0, "the caption font", set.captionFont,
                13) ||
        !ranged(tag::Labels, limits::Labels, 32, 122, "the menu labels", set.menuLabels) ||
        !lists(set.photoLists) || !texts(set.texts) ||
        !menu(set.photoLists.size(), set.texts.size(), set.menuRows) || !startRow(set.startRow) ||
        !ranged(tag::Captions, limits::Captions, 32, 122, "the captions", set.captions) ||
        !fixed(tag::MenuBackground, limits::MenuBackground, set.menuBackground) ||
        !fixed(tag::Banner, limits::TextBanner, set.textBanner) ||
        !ranged(tag::BottomStrip, limits::BottomStrip, 1, 13, "the bottom strip",
                set.bottomStrip) ||
        !ranged(tag::CaptionBackground, limits::CaptionBackground, 1, 13, "the caption backdrop",
                set.captionBackground) ||
        !console(tag::StartBanner, limits::StartBanner, limits::ConsoleLines, "the start banner",
                 set.startBanner) ||
        !console(tag::ExitScreen, limits::ExitScreen, limits::ExitScreenLines + 2,
                 "the credits screen", set.exitScreen))
        return false;
    // The palettes were read into vectors first because fixed() fills a Bytes. Both have exactly
    // limits::Palette bytes by now, and the targets are not resized here, so they must already
    // have that room.
    std::copy(menuPalette.begin(), menuPalette.end(), set.menuPalette.begin());
    std::copy(textPalette.begin(), textPalette.end(), set.textPalette.begin());
    return true;
}

} // namespace

// The quote mark itself is given as a hex number, since it would be hard to read between quotes.
std::string describeByte(uint8_t b) {
    char text[16];
    if (b >= 0x20 && b < 0x7F && b != '\'')
        std::snprintf(text, sizeof text, "'%c'", b);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", b);
    return text;
}

// Returns the index of the first byte of a sequence that does not decode or that is a control
// code: below 0x20, or 0x7F to 0x9F. npos means the text passes. A length of 0 has to return, as
// the loop would otherwise stand still.
size_t firstNonText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const size_t length = utf8::decode(text, i, code);
        if (length == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F)) return i;
        i += length;
    }
    return std::string_view::npos;
}

bool startsChunk(std::span<const uint8_t> bytes) {
    // The size is tested first, because std::equal reads the full length of the magic.
    return bytes.size() >= sizeof ChunkMagic &&
           std::equal(std::begin(ChunkMagic), std::end(ChunkMagic), bytes.begin());
}

// Writes the current version with no check of the set; the rules are enforced when the chunk is
// parsed. Sizes and checksums go in as zeros and are filled in at the end.
Bytes encodeChunk(const DataSet& set) {
    Bytes out(std::begin(ChunkMagic), std::end(ChunkMagic));
    put16(out, ChunkVersion);
    put16(out, static_cast<uint32_t>(set.photoCount));
    put32(out, 0); // size and checksum, once known
    put32(out, 0);
    put16(out, SectionCount);
    put16(out, 0);

    Bytes menu, lists, texts;
    for (const MenuRow& row : set.menuRows) {
        menu.push_back(static_cast<uint8_t>(row.kind));
        menu.push_back(row.index);
    }
    for (const Bytes& list : set.photoLists) {
        // Puts back the 0xFF that Reader::lists() takes off.
        lists.insert(lists.end(), list.begin(), list.end());
        lists.push_back(0xFF);
    }
    for (const Bytes& text : set.texts)
        texts.insert(texts.end(), text.begin(), text.end());

    section(out, tag::Title, bytesOf(set.title));
    section(out, tag::MenuPalette, set.menuPalette);
    section(out, tag::TextPalette, set.textPalette);
    section(out, tag::GlyphFont, set.glyphFont);
    section(out, tag::CaptionFont, set.captionFont);
    section(out, tag::Labels, set.menuLabels);
    section(out, tag::Menu, menu);
    // The temporary vector lives until the call returns, long enough for the span made from it.
    section(out, tag::StartRow, Bytes{static_cast<uint8_t>(set.startRow)});
    section(out, tag::Lists, lists);
    section(out, tag::Texts, texts);
    section(out, tag::Captions, set.captions);
    section(out, tag::MenuBackground, set.menuBackground);
    section(out, tag::Banner, set.textBanner);
    section(out, tag::BottomStrip, set.bottomStrip);
    section(out, tag::CaptionBackground, set.captionBackground);
    section(out, tag::StartBanner, set.startBanner);
    section(out, tag::ExitScreen, set.exitScreen);

    out.insert(out.end(), std::begin(ChunkTrailerMagic), std::end(ChunkTrailerMagic));
    put32(out, 0);
    put32(out, 0);
    // Taken after the trailer is in place, so the stored size includes it.
    const auto size = static_cast<uint32_t>(out.size());
    set32(out, 12, size);
    set32(out, out.size() - 8, size);
    // The order of these steps counts. The trailer's checksum covers bytes 0 to 15 and so needs
    // the size at 12 to be set; the main checksum covers the trailer and so must come last. It is
    // stored at 16, outside both ranges.
    set32(out, out.size() - 4, crc32(std::span<const uint8_t>(out).first(16)));
    set32(out, 16, crc32(std::span<const uint8_t>(out).subspan(ChunkHeaderSize)));
    return out;
}

// Gives the whole set or the first fault, whose offset counts from the start of bytes.
std::variant<DataSet, ChunkFault> parseChunk(std::span<const uint8_t> bytes) {
    Reader reader(bytes);
    DataSet set;
    if (!reader.read(set)) return reader.fault();
    return set;
}

// Looks for a chunk behind the photo records of a file. With neither present nor a fault, the file
// has no chunk; a fault tells why one cannot be used, at an offset from the file's start;
// otherwise set holds the data.
ReportChunk readReportChunk(uint64_t fileSize, const ReadAt& readAt) {
    ReportChunk found;
    // Returns a copy of found as it is at that moment, so present and offset must be set before
    // the call if they are to be reported.
    auto fault = [&](uint64_t offset, std::string what) {
        found.fault = ChunkFault{static_cast<size_t>(offset), std::move(what)};
        return found;
    };
    uint8_t head[sizeof ChunkMagic];
    uint64_t at = 0;
    // A chunk can start only at a multiple of the record size, so the magic inside a record is not
    // noticed.
    for (; at < fileSize; at += PhotoRecordSize) {
        // The last read may be shorter than the magic. If the file ends in the first 5 bytes of
        // it, those still match, and the chunk is reported below as cut short instead of missing.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(sizeof head, fileSize - at));
        if (!readAt(at, head, length)) return fault(at, "the file cannot be read");
        if (std::equal(head, head + length, ChunkMagic)) break;
    }
    if (at >= fileSize) {
        // No head at any record boundary: a file that ends in a trailer
        // still holds a chunk, one whose head is damaged.
        uint8_t trailer[ChunkTrailerSize];
        if (fileSize < ChunkTrailerSize) return found;
        if (!readAt(fileSize - ChunkTrailerSize, trailer, sizeof trailer))
            return fault(fileSize - ChunkTrailerSize, "the file cannot be read");
        if (!std::equal(std::begin(ChunkTrailerMagic), std::end(ChunkTrailerMagic), trailer))
            return found;
        found.present = true;
        const uint32_t size = get32(trailer, 8);
        // A size larger than the file would wrap the subtraction, so the offset falls back to 0.
        found.offset = size <= fileSize ? fileSize - size : 0;
        return fault(found.offset, "its head is damaged: the trailer at the file's end says a "
                                   "chunk of " +
                                       std::to_string(size) + " bytes starts here");
    }
    found.present = true;
    found.offset = at;
    if (fileSize - at < sizeof head) return fault(fileSize, "cut short in its header");
    // Checked before the buffer is allocated, so a large file with a matching record start does
    // not cost its whole size in memory.
    if (fileSize - at > MaxChunkBytes)
        return fault(at, "it would take " + std::to_string(fileSize - at) +
                             " bytes, more than any data set does");
    Bytes chunk(static_cast<size_t>(fileSize - at));
    if (!readAt(at, chunk.data(), chunk.size())) return fault(at, "the file cannot be read");
    auto result = parseChunk(chunk);
    // The parser counts from the chunk's start; adding at turns that into a place in the file.
    if (const auto* f = std::get_if<ChunkFault>(&result)) return fault(at + f->offset, f->what);
    DataSet& set = std::get<DataSet>(result);
    const uint64_t records = at / PhotoRecordSize;
    // Since at is a multiple of the record size, this division is exact. A count that differs from
    // the records in front would let photo lists name the wrong photos or leave some out; the
    // fault points at the count field, 10 bytes in.
    if (static_cast<uint64_t>(set.photoCount) != records)
        return fault(at + 10, "it counts " + std::to_string(set.photoCount) + " photos, but " +
                                  std::to_string(records) + " photo records come before it");
    found.set = std::move(set);
    return found;
}

// The common reflected CRC-32, as in ZIP and PNG, with the register inverted at the start and the
// end. Empty input gives 0.
uint32_t crc32(std::span<const uint8_t> bytes) {
    // Built once, on the first call; C++ makes the initialization of a local static thread-safe.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Works out the effect of eight bit steps on one byte value. For n = 128, seven shifts
            // bring the bit down to 1 and the eighth step leaves 0xEDB88320 as the entry.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace dataset
