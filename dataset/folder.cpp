// A report folder read into the data set the program runs on.
#include "dataset/folder.h"
#include "lib/file_names.h"

#include <algorithm>
#include <filesystem>

namespace dataset {

namespace {

// The piece from the folder, or the fallback's when the folder leaves it out.
template <class Piece, class Pack>
Piece optionalPiece(const Sources& sources, std::string_view relative, const Piece* fallback,
                    Report& report, Pack pack) {
    // A source that exists is packed even when it turns out faulty; the fallback stands in only
    // for one that is absent. Without a fallback the packer runs on the absent source too, so that
    // it is the packer that reports it.
    if (fallback && !sources.exists(relative)) return *fallback;
    return pack(sources, report);
}

// The photo of that file name, its letters matched as DOS matches them.
std::vector<PhotoSource>::const_iterator findPhoto(const std::vector<PhotoSource>& photos,
                                                   const std::string& name) {
    // Gives the first match, so of two captions for one file the earlier record wins. Callers
    // subtract begin() to get the record's index and add 1 for the photo number, and they compare
    // with end() before they do.
    return std::find_if(photos.begin(), photos.end(), [&](const PhotoSource& photo) {
        return filenames::same(photo.file, name);
    });
}

// Turns the rows' file names into photo lists and texts by number.
void resolveMenu(const Sources& sources, const std::vector<MenuLine>& rows,
                 const std::vector<std::string>& texts, const std::vector<PhotoSource>& photos,
                 DataSet& set, Report& report) {
    // Row r of the menu file fills entry r of set.menuRows, so the two must be equally long. The
    // numbers written here are positions in set.photoLists and in `texts`; reordering either one
    // afterwards would make rows open the wrong thing.
    const std::string menu = sources.path("menu.txt");
    size_t listBytes = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const MenuLine& row = rows[r];
        MenuRow& opens = set.menuRows[r];
        if (row.kind == RowKind::SlideShow) {
            Bytes list;
            for (size_t n = 0; n < row.names.size(); ++n) {
                const std::string& name = row.names[n];
                const auto at = findPhoto(photos, name);
                if (at == photos.end()) {
                    // The menu line was split at spaces, so a file "my cat.png" arrives as the
                    // words "my" and "cat.png". If the joined name exists under photos/, the
                    // message is about the spaces and not about a missing caption.
                    if (const auto spaced = spacedFileName(sources, "photos", row.names, n)) {
                        report.error(menu, row.line, spacesMessage(*spaced));
                        // Steps over the remaining words of the name just reported. "my cat.png"
                        // has one space, so n moves on by one here and once more in the loop, past
                        // both words; otherwise "cat.png" would be reported as a second fault.
                        n += static_cast<size_t>(std::count(spaced->begin(), spaced->end(), ' '));
                    } else {
                        report.error(menu, row.line,
                                     name + " has no line in captions.txt; every photo a row "
                                            "shows needs a caption");
                    }
                    continue;
                }
                // A photo past the report's room is a fault of captions.txt already.
                if (at - photos.begin() >= MaxPhotos) continue;
                // Photo numbers count from 1: the first line of captions.txt is photo 1. The check
                // above keeps the number within MaxPhotos before it is narrowed to a byte.
                list.push_back(static_cast<uint8_t>(at - photos.begin() + 1));
            }
            // Counts what the lists take together: shows of 3 and 5 photos need 4 + 6 = 10 bytes.
            // A photo skipped above for a fault is not counted.
            listBytes += list.size() + 1; // with its 0xFF
            // The list's number is the count of lists before this one is added, so this line has
            // to come before the push_back. A show whose photos were all at fault still stores its
            // empty list and takes a number.
            opens = {RowKind::SlideShow, static_cast<uint8_t>(set.photoLists.size())};
            set.photoLists.push_back(std::move(list));
        } else if (row.kind == RowKind::Text && row.names.size() == 1) {
            // The row stores the text's position in `texts`, which is also its position in
            // set.texts, because packNamedTexts gives one entry per file, missing or not. A name
            // that is not found leaves the row as it was.
            const auto at = std::find_if(texts.begin(), texts.end(), [&](const std::string& file) {
                return filenames::same(file, row.names[0]);
            });
            if (at == texts.end())
                report.error(menu, row.line,
                             row.names[0] + " is not among the texts index.txt lists");
            else
                opens = {RowKind::Text, static_cast<uint8_t>(at - texts.begin())};
        }
    }
    if (static_cast<int>(listBytes) > PhotoListCapacity)
        report.error(menu, 0,
                     "the slide shows name " + std::to_string(listBytes) +
                         " photos with one end mark each; the lists have room for " +
                         std::to_string(PhotoListCapacity));
}

// The texts, a missing one reported where the menu (or else index.txt)
// names it, which is where the name is to be put right.
std::vector<Bytes> packNamedTexts(const Sources& sources, const Index& index,
                                  const std::vector<MenuLine>& rows,
                                  const std::vector<std::string>& files, Report& report) {
    // When missing sources are allowed, packTextPages gets the whole list and deals with the
    // absent ones itself.
    if (sources.allowMissing) return packTextPages(sources, files, report);
    std::vector<std::string> present;
    std::vector<bool> missing;
    // One past the last word, in index.texts, of the latest name reported as holding spaces. If
    // words 2 and 3 are "my" and "notes.txt", the report at word 2 sets this to 2 + 1 + 1 = 4, and
    // word 3 is then passed over.
    size_t spacedUntil = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string& file = files[k];
        // Gets one entry per file, present or not, so that missing[k] speaks of files[k] when the
        // results are put back together below.
        missing.push_back(!sources.exists("texts/" + file));
        if (!missing.back()) {
            present.push_back(file);
            continue;
        }
        // A menu row that names the text takes precedence over index.txt as the place to report.
        // Names are compared without regard to case there, as DOS would, but exactly in
        // index.texts, from which `files` was copied when it is not empty.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const MenuLine& r) {
            return r.kind == RowKind::Text && r.names.size() == 1 &&
                   filenames::same(r.names[0], file);
        });
        const auto listed = std::find(index.texts.begin(), index.texts.end(), file);
        const size_t at = static_cast<size_t>(listed - index.texts.begin());
        if (row != rows.end()) {
            report.error(sources.path("menu.txt"), row->line, file + " is not in texts/");
        } else if (listed != index.texts.end()) {
            if (at < spacedUntil) continue; // a word of the name just reported
            const auto spaced = spacedFileName(sources, "texts", index.texts, at);
            if (spaced)
                spacedUntil =
                    at + 1 + static_cast<size_t>(std::count(spaced->begin(), spaced->end(), ' '));
            report.error(sources.path("index.txt"), index.textLines[at],
                         spaced ? spacesMessage(*spaced) : file + " is not in texts/");
        } else {
            report.error(sources.path("texts/" + file), 0, "missing source");
        }
    }
    // The numbers the rows open stay those of `files`; with a text
    // missing nothing is built anyway.
    std::vector<Bytes> packed = packTextPages(sources, present, report);
    std::vector<Bytes> texts;
    // p moves on only for a text that is present, since the other branch is not evaluated. With
    // files a, b, c and b missing, the result is packed[0], a lone 0x00, packed[1]. This counts on
    // packTextPages giving one entry per name in `present`.
    for (size_t k = 0, p = 0; k < files.size(); ++k)
        texts.push_back(missing[k] ? Bytes{0} : std::move(packed[p++]));
    return texts;
}

// The first row that opens something, where the menu opens unless the
// index says otherwise.
int firstRowThatOpens(const DataSet& set) {
    // Reads the resolved rows and not menu.txt, so resolveMenu must have run. A row whose text
    // could not be found does not count as opening it. With no row that opens anything the answer
    // is row 0.
    for (int row = 0; row < limits::Rows; ++row)
        if (set.menuRows[static_cast<size_t>(row)].kind != RowKind::Nothing) return row;
    return 0;
}

// The film strip's three photos: those the index names, else the first of
// each of the first three slide shows, then the next photos in record
// order, each once while there are enough.
std::array<int, 3> stripPhotos(const Sources& sources, const Look& look,
                               const std::vector<PhotoSource>& photos, const DataSet& set,
                               Report& report) {
    std::vector<int> chosen;
    if (!look.strip.empty()) {
        for (const std::string& name : look.strip) {
            const auto at = findPhoto(photos, name);
            if (at == photos.end() || at - photos.begin() >= MaxPhotos)
                report.error(sources.path("index.txt"), look.stripLine,
                             name + " is not a photo of the report; 'strip' names three "
                                    "photos that captions.txt has");
            else
                chosen.push_back(static_cast<int>(at - photos.begin()) + 1);
        }
    }
    // A strip with a bad name, or with a count other than three, is dropped whole; the names that
    // were good are not kept.
    if (chosen.size() != 3) {
        chosen.clear();
        // A show that is empty or begins with a photo already chosen is passed over for the next
        // one. Lists {4, 5}, {4, 6} and {2} give 4 and 2, and the loop below adds photo 1.
        for (const Bytes& list : set.photoLists)
            if (chosen.size() < 3 && !list.empty() &&
                std::find(chosen.begin(), chosen.end(), list[0]) == chosen.end())
                chosen.push_back(list[0]);
        for (int n = 1; n <= set.photoCount && chosen.size() < 3; ++n)
            if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
        // With fewer than three photos the last one is repeated: two photos give 1, 2, 2. With
        // none there is nothing to repeat, and the strip stays 0, 0, 0, which is no photo's
        // number.
        while (!chosen.empty() && chosen.size() < 3)
            chosen.push_back(chosen[chosen.size() - 1]);
    }
    std::array<int, 3> strip{};
    for (size_t k = 0; k < chosen.size() && k < 3; ++k)
        strip[k] = chosen[k];
    return strip;
}

} // namespace

// The order of the steps matters: the index gives the colour for the palettes, which the pictures
// are checked against; captions come before the menu, whose rows become photo numbers; and the
// start row and the film strip read the rows and lists that resolveMenu fills. Faults do not end
// the function, so one run reports as many as it can, and the caller has to ask `report` before
// using the set.
Folder packFolder(const Sources& sources, Report& report, const DataSet* fallback) {
    Folder folder;
    DataSet& set = folder.set;
    folder.index = readIndex(sources, report);
    const Index& index = folder.index;
    set.title = index.title;
    const Palettes palettes = palettesFrom(index.look.colour.value_or(DefaultColour));
    set.menuPalette = palettes.menu;
    set.textPalette = palettes.text;

    const Captions captions = packCaptions(sources, report);
    // The three vectors of Captions run in parallel, one entry per photo, and are joined here into
    // one record each.
    for (size_t i = 0; i < captions.photos.size(); ++i)
        folder.photos.push_back({captions.photos[i], captions.lines[i], captions.framings[i]});
    // Only the count is cut to MaxPhotos; folder.photos keeps the rest. That is why code which
    // looks a photo up in it has to test the index against MaxPhotos as well.
    set.photoCount = std::min(static_cast<int>(folder.photos.size()), MaxPhotos);
    set.captions = captions.table;

    const std::vector<MenuLine> rows = readMenu(sources, report);
    set.menuLabels = packMenuLabels(rows);

    // The texts are stored in the order the index gives, or else in the
    // order the rows first name them.
    folder.textFiles = index.texts;
    // Two rows that open the same text share one entry, even if they spell its name in different
    // case.
    if (folder.textFiles.empty())
        for (const MenuLine& row : rows)
            if (row.kind == RowKind::Text && row.names.size() == 1 &&
                std::none_of(
                    folder.textFiles.begin(), folder.textFiles.end(),
                    [&](const std::string& file) { return filenames::same(file, row.names[0]); })) {
                folder.textFiles.push_back(row.names[0]);
                // Tests for equality so that the fault is reported once, at the first text too
                // many; later ones are still added, but the size has then passed this value.
                if (folder.textFiles.size() == MaxTexts + 1)
                    report.error(sources.path("menu.txt"), row.line, tooManyTexts(row.names[0]));
            }
    set.texts = packNamedTexts(sources, index, rows, folder.textFiles, report);
    resolveMenu(sources, rows, folder.textFiles, folder.photos, set, report);
    // A start row given by the index is taken as it is, even if that row opens nothing.
    set.startRow = index.look.start.value_or(firstRowThatOpens(set));
    folder.stripPhotos = stripPhotos(sources, index.look, folder.photos, set, report);

    // Turns a member of DataSet into a pointer to that piece of the fallback, or null when there
    // is no fallback. The pointer reaches into the caller's set, and optionalPiece copies from it.
    auto fallbackOf = [fallback](Bytes DataSet::*piece) -> const Bytes* {
        return fallback ? &(fallback->*piece) : nullptr;
    };
    set.glyphFont = optionalPiece(sources, "fonts/glyph_font.txt", fallbackOf(&DataSet::glyphFont),
                                  report, packGlyphFont);
    set.captionFont = optionalPiece(sources, "fonts/caption_font.txt",
                                    fallbackOf(&DataSet::captionFont), report, packCaptionFont);
    set.bottomStrip = optionalPiece(sources, "art/bottom_strip.png",
                                    fallbackOf(&DataSet::bottomStrip), report, packBottomStrip);
    set.captionBackground =
        optionalPiece(sources, "art/caption_background.png",
                      fallbackOf(&DataSet::captionBackground), report, packCaptionBackground);

    // What the folder leaves out of these is drawn from its index.
    auto present = [&](const char* relative) { return sources.exists(relative); };
    // An absent picture is no fault here: the flag asks for it to be drawn, and zeros of the full
    // size hold its place so that the set's layout is already right.
    folder.toDraw.menuBackground = !present("art/menu_background.png");
    set.menuBackground = folder.toDraw.menuBackground
                             ? Bytes(limits::MenuBackground, 0)
                             : packMenuBackground(sources, report, set.menuPalette);
    folder.toDraw.textBanner = !present("art/text_banner.png");
    set.textBanner = folder.toDraw.textBanner ? Bytes(limits::TextBanner, 0)
                                              : packTextBanner(sources, report, set.textPalette);
    // A "$" alone is the empty console text, the same value the packers give for one at fault. The
    // flag is what tells a text still to be drawn from a faulty one.
    folder.toDraw.startBanner = !present("console/start_banner.txt");
    set.startBanner = folder.toDraw.startBanner ? Bytes{'$'} : packStartBanner(sources, report);
    folder.toDraw.exitScreen = !present("console/exit_screen.txt");
    set.exitScreen = folder.toDraw.exitScreen ? Bytes{'$'} : packExitScreen(sources, report);
    return folder;
}

DataSet readFolder(const std::filesystem::path& dir, Report& report, const DataSet* fallback,
                   std::vector<PhotoSource>* photos, bool strict) {
    // The false means that a missing source is a fault and not replaced by zeros. The toDraw flags
    // are dropped with the rest of the folder, so pieces left out remain zeros or a lone "$" in
    // the set returned.
    Folder folder = packFolder(Sources{dir, false, strict}, report, fallback);
    if (photos) *photos = std::move(folder.photos);
    return std::move(folder.set);
}

} // namespace dataset
