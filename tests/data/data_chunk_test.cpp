// The data chunk: a set written and read back is the same set, and a chunk
// that is cut, damaged, newer or out of range is refused with the place of
// the fault.
#include "dataset/builtin.h"
#include "dataset/data_set.h"
#include "dataset/install.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using dataset::Bytes;
using dataset::ChunkFault;
using dataset::DataSet;

// Where a section's body starts in an encoded chunk.
size_t bodyOf(const Bytes& chunk, const char* tag) {
    for (size_t at = dataset::ChunkHeaderSize; at + 8 <= chunk.size();) {
        const size_t length = chunk[at + 4] | chunk[at + 5] << 8 | chunk[at + 6] << 16 |
                              static_cast<size_t>(chunk[at + 7]) << 24;
        if (std::memcmp(&chunk[at], tag, 4) == 0) return at + 8;
        at += 8 + length;
    }
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

ChunkFault faultOf(const Bytes& chunk) {
    auto result = dataset::parseChunk(chunk);
    if (const auto* fault = std::get_if<ChunkFault>(&result)) return *fault;
    ADD_FAILURE() << "the chunk was accepted";
    return {};
}

// A report of its own: fewer photos, three slide shows, two texts.
DataSet smallReport() {
    DataSet set = dataset::builtinDataSet();
    set.title = "Club trip, Øresund 2024";
    set.photoCount = 20;
    set.photoLists = {{1, 2, 3}, {20, 19}, {5, 5, 6}};
    set.texts = {{'H', 'i', 0xFF, 0x00}, {'A', 0xFF, 'B', 0xFF, 0x00}};
    set.menuRows = {};
    set.menuRows[0] = {data::RowKind::SlideShow, 2};
    set.menuRows[3] = {data::RowKind::Text, 1};
    set.menuRows[24] = {data::RowKind::SlideShow, 0};
    set.startBanner = {'h', 'e', 'l', 'l', 'o', '$'};
    return set;
}

void setTo(Bytes& chunk, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        chunk[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void resealChecksum(Bytes& chunk) {
    setTo(chunk, 16, dataset::crc32(std::span<const uint8_t>(chunk).subspan(24)), 4);
}

TEST(DataChunk, ASetReadsBackAsItWasWritten) {
    for (const DataSet& set : {dataset::builtinDataSet(), smallReport()}) {
        SCOPED_TRACE(set.title);
        const Bytes chunk = dataset::encodeChunk(set);
        auto result = dataset::parseChunk(chunk);
        ASSERT_TRUE(std::holds_alternative<DataSet>(result))
            << std::get<ChunkFault>(result).what << " at " << std::get<ChunkFault>(result).offset;
        EXPECT_TRUE(std::get<DataSet>(result) == set);
        EXPECT_EQ(dataset::encodeChunk(std::get<DataSet>(result)), chunk);
    }
}

TEST(DataChunk, TheBuiltInSetHasTheSampleShape) {
    const DataSet set = dataset::builtinDataSet();
    EXPECT_EQ(set.photoLists.size(), 17u);
    EXPECT_EQ(set.texts.size(), 5u);
    EXPECT_EQ(set.photoLists[4], (Bytes{62, 63, 64, 62}));
    // The texts lie back to back in index order, at the offsets the
    // built-in menu rows open.
    size_t offset = 0;
    std::vector<size_t> starts;
    for (const Bytes& text : set.texts) {
        starts.push_back(offset);
        offset += text.size();
    }
    std::vector<size_t> opened;
    dataset::installBuiltinDataSet();
    for (const data::MenuAction& action : data::MenuActionTable)
        if (action.kind == data::RowKind::Text) opened.push_back(action.value);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(starts, opened);
    EXPECT_EQ(set.menuRows[6], (dataset::MenuRow{data::RowKind::Text, 3}));
    EXPECT_EQ(set.startBanner.back(), '$');
}

TEST(DataChunk, ABrokenChunkIsRefusedWhereItIsBroken) {
    const Bytes good = dataset::encodeChunk(smallReport());
    const size_t texts = bodyOf(good, "TEXT");
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        size_t offset;
        const char* says;
    } cases[] = {
        {"cut in the header", [](Bytes& c) { c.resize(16); }, 16, "cut short"},
        {"cut in a section", [](Bytes& c) { c.resize(1000); }, 1000, "cut short"},
        {"last byte missing", [](Bytes& c) { c.pop_back(); }, good.size() - 1, "cut short"},
        {"a byte behind it", [](Bytes& c) { c.push_back(0); }, good.size(), "follow its end"},
        {"newer version", [](Bytes& c) { setTo(c, 8, dataset::ChunkVersion + 1, 2); }, 8, "newer"},
        {"damaged byte", [&](Bytes& c) { c[texts] ^= 0x20; }, 16, "damaged"},
        {"not a chunk", [](Bytes& c) { c[0] = 'X'; }, 0, "not a data chunk"},
        {"too many photos",
         [](Bytes& c) {
             setTo(c, 10, 74, 2);
             resealChecksum(c);
         },
         10, "74 photos"},
        {"section runs past the end",
         [&](Bytes& c) {
             setTo(c, texts - 4, 0x7FFFFFFF, 4);
             resealChecksum(c);
         },
         texts - 4, "runs past"},
        {"unknown section",
         [&](Bytes& c) {
             c[texts - 8] = 'Q';
             resealChecksum(c);
         },
         texts - 8, "unknown section 'QEXT'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chunk = good;
        c.damage(chunk);
        const ChunkFault fault = faultOf(chunk);
        EXPECT_EQ(fault.offset, c.offset) << fault.what;
        EXPECT_NE(fault.what.find(c.says), std::string::npos) << fault.what;
    }
}

// The chunk is found by its trailer when its head is damaged, and by its
// head when its trailer is: a file that ends in a chunk never passes for
// plain photo records, and plain records with stray bytes still do.
TEST(DataChunk, AFileEndingInAChunkIsSeenFromEitherEnd) {
    const Bytes chunk = dataset::encodeChunk(smallReport());
    const uint64_t records = 20 * dataset::PhotoRecordSize;
    auto readFile = [&](const Bytes& tail) {
        return dataset::readReportChunk(
            records + tail.size(), [&](uint64_t at, uint8_t* into, size_t count) {
                for (size_t i = 0; i < count; ++i)
                    into[i] = at + i < records ? 0x11 : tail[at + i - records];
                return true;
            });
    };
    EXPECT_TRUE(readFile(chunk).set.has_value());
    for (size_t at : {0, 3, 7, 8, 12, 19, 23}) {
        SCOPED_TRACE("head byte " + std::to_string(at));
        Bytes damaged = chunk;
        damaged[at] ^= 0x5A;
        const auto found = readFile(damaged);
        EXPECT_TRUE(found.present);
        EXPECT_FALSE(found.set.has_value());
        ASSERT_TRUE(found.fault.has_value());
    }
    for (size_t back : {1, 5, 9, 16}) {
        SCOPED_TRACE("trailer byte " + std::to_string(back) + " from the end");
        Bytes damaged = chunk;
        damaged[damaged.size() - back] ^= 0x5A;
        const auto found = readFile(damaged);
        EXPECT_TRUE(found.present);
        ASSERT_TRUE(found.fault.has_value());
    }
    const auto plain = readFile(Bytes(100, 0x22));
    EXPECT_FALSE(plain.present);
    EXPECT_FALSE(plain.fault.has_value());
}

// A version 1 chunk, written before the trailer and the start row, reads
// as before and opens the menu on row 6; a start row is no part of it.
TEST(DataChunk, AVersionOneChunkWithoutATrailerStillReads) {
    DataSet set = smallReport();
    set.startRow = 11;
    Bytes chunk = dataset::encodeChunk(set);
    chunk.resize(chunk.size() - dataset::ChunkTrailerSize);
    setTo(chunk, 8, 1, 2);
    Bytes withStart = chunk;
    const size_t start = bodyOf(chunk, "STRT") - 8;
    chunk.erase(chunk.begin() + static_cast<long>(start),
                chunk.begin() + static_cast<long>(start) + 9);
    setTo(chunk, 20, 16, 2);
    for (Bytes* c : {&chunk, &withStart}) {
        setTo(*c, 12, static_cast<uint32_t>(c->size()), 4);
        resealChecksum(*c);
    }
    const auto read = dataset::parseChunk(chunk);
    ASSERT_TRUE(std::holds_alternative<DataSet>(read)) << std::get<ChunkFault>(read).what;
    set.startRow = 6;
    EXPECT_TRUE(std::get<DataSet>(read) == set);
    EXPECT_EQ(faultOf(withStart).what, "unknown section 'STRT'");
}

// Every cut of a chunk is refused without a read past what is there (the
// sanitizer build watches the reader).
TEST(DataChunk, EveryCutIsRefusedWithinItsBytes) {
    const Bytes chunk = dataset::encodeChunk(smallReport());
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 64; ++n)
        cuts.push_back(n);
    for (const char* tag : {"TITL", "MENU", "LIST", "TEXT", "SBAN", "EXIT"})
        for (long d = -9; d <= 9; ++d)
            cuts.push_back(static_cast<size_t>(static_cast<long>(bodyOf(chunk, tag)) + d));
    for (size_t n = chunk.size() - 40; n < chunk.size() - dataset::ChunkTrailerSize; ++n)
        cuts.push_back(n);
    for (const size_t n : cuts) {
        SCOPED_TRACE(n);
        // Its own copy, exactly n bytes long, so that a read past it is
        // caught; from the header on it is sealed as a version 1 chunk of n
        // bytes, so that the reader goes on into the sections that are cut.
        std::vector<uint8_t> cut(chunk.begin(), chunk.begin() + static_cast<long>(n));
        if (n >= dataset::ChunkHeaderSize) {
            setTo(cut, 8, 1, 2);
            setTo(cut, 12, static_cast<uint32_t>(n), 4);
            resealChecksum(cut);
        }
        EXPECT_TRUE(std::holds_alternative<ChunkFault>(dataset::parseChunk(cut)));
    }
}

// Chunks written from sets that break a rule: each is refused at the byte
// that breaks it, so nothing out of range reaches the program.
TEST(DataChunk, AValueOutOfRangeIsRefusedAtItsByte) {
    struct Case {
        const char* name;
        std::function<void(DataSet&)> change;
        const char* section;
        long offsetInBody; // -4: the section's size field
        const char* says;
    } cases[] = {
        {"font size", [](DataSet& s) { s.glyphFont.pop_back(); }, "GLYF", -4, "need 1183"},
        {"palette level", [](DataSet& s) { s.textPalette[7] = 64; }, "PALT", 7, "out of range"},
        {"label character", [](DataSet& s) { s.menuLabels[45] = 7; }, "LABL", 45, "byte 0x07"},
        {"caption character", [](DataSet& s) { s.captions[100] = 123; }, "CAPT", 100, "'{'"},
        {"caption font ink", [](DataSet& s) { s.captionFont[9] = 12; }, "CFNT", 9, "out of range"},
        {"strip colour", [](DataSet& s) { s.bottomStrip[0] = 0; }, "BSTR", 0, "out of range"},
        {"start row past the menu", [](DataSet& s) { s.startRow = 25; }, "STRT", 0,
         "the start row: byte 0x19 at byte 0 is out of range"},
        {"photo past the count", [](DataSet& s) { s.photoLists[1][1] = 21; }, "LIST", 5,
         "names photo 21, the file holds 20"},
        {"empty list", [](DataSet& s) { s.photoLists[1].clear(); }, "LIST", 4, "is empty"},
        {"row opens a missing list",
         [](DataSet& s) {
             s.menuRows[2] = {data::RowKind::SlideShow, 3};
         },
         "MENU", 5, "photo list 3, there are 3"},
        {"row opens a missing text",
         [](DataSet& s) {
             s.menuRows[1] = {data::RowKind::Text, 2};
         },
         "MENU", 3, "text 2"},
        {"row of no kind", [](DataSet& s) { s.menuRows[1].kind = data::RowKind(3); }, "MENU", 2,
         "kind 3"},
        {"text without its line end",
         [](DataSet& s) {
             s.texts[0] = {'H', 0x00};
         },
         "TEXT", 1, "line end"},
        {"text without its zero", [](DataSet& s) { s.texts[1].pop_back(); }, "TEXT", 8,
         "no closing 0x00"},
        {"text control code", [](DataSet& s) { s.texts[1][0] = 9; }, "TEXT", 4, "byte 0x09"},
        {"six texts",
         [](DataSet& s) {
             s.texts.resize(6, {'x', 0xFF, 0});
         },
         "TEXT", 18, "more than 5 texts"},
        {"banner without its $", [](DataSet& s) { s.startBanner.back() = '!'; }, "SBAN", 6,
         "no closing '$'"},
        {"banner with an early $", [](DataSet& s) { s.startBanner[1] = '$'; }, "SBAN", 1,
         "before its end"},
        {"banner past its room", [](DataSet& s) { s.startBanner.assign(1025, '$'); }, "SBAN", -4,
         "room for 1024"},
        {"title control code", [](DataSet& s) { s.title = "A\nB"; }, "TITL", 1, "not UTF-8 text"},
        {"title cut in a character", [](DataSet& s) { s.title = "Caf\xC3"; }, "TITL", 3,
         "not UTF-8 text"},
        {"empty title", [](DataSet& s) { s.title.clear(); }, "TITL", -4, "need 1..120"},
        {"title C1 control",
         [](DataSet& s) {
             s.title = "A\xC2\x9B"
                       "2J";
         },
         "TITL", 1, "not UTF-8 text"},
        {"title overlong slash", [](DataSet& s) { s.title = "A\xC0\xAF"; }, "TITL", 1,
         "not UTF-8 text"},
        {"title surrogate", [](DataSet& s) { s.title = "AB\xED\xA0\x80"; }, "TITL", 2,
         "not UTF-8 text"},
        {"title past U+10FFFF", [](DataSet& s) { s.title = "\xF4\x90\x80\x80"; }, "TITL", 0,
         "not UTF-8 text"},
        {"credits with terminal codes",
         [](DataSet& s) {
             const std::string codes = "Bye\r\n\x1B]0;owned\x07\x1B[2J$";
             s.exitScreen.assign(codes.begin(), codes.end());
         },
         "EXIT", 5, "byte 0x1B, a control code, in line 2"},
        {"banner with a bare line feed",
         [](DataSet& s) {
             s.startBanner = {'a', '\n', 'b', '$'};
         },
         "SBAN", 1, "byte 0x0A"},
        {"banner line too wide",
         [](DataSet& s) {
             s.startBanner.assign(80, 'w');
             s.startBanner.push_back('$');
         },
         "SBAN", 79, "longer than 79"},
        {"credits of too many lines",
         [](DataSet& s) {
             s.exitScreen.clear();
             for (int line = 0; line < 25; ++line)
                 s.exitScreen.insert(s.exitScreen.end(), {'x', '\r', '\n'});
             s.exitScreen.push_back('$');
         },
         "EXIT", -4, "26 lines, at most 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet set = smallReport();
        c.change(set);
        const Bytes chunk = dataset::encodeChunk(set);
        const ChunkFault fault = faultOf(chunk);
        EXPECT_EQ(fault.offset, bodyOf(chunk, c.section) + c.offsetInBody) << fault.what;
        EXPECT_NE(fault.what.find(c.says), std::string::npos) << fault.what;
    }
}

} // namespace
