// vlt new DIR --photos PICTURES: a report folder made from a person's own
// folder of photos, as a camera, a phone or a photo manager leaves it, that
// builds as it is. Its rows are the folder's subfolders (how the person
// sorted them), or else the days the photos were taken on; its words are
// what the photos themselves say: when they were taken and what they are
// called.
#include "vlt/report_folder.h"

#include "dataset/data_set.h"
#include "dataset/folder.h"
#include "lib/file_names.h"
#include "lib/utf8.h"
#include "vlt/image_io.h"
#include "vlt/interruption.h"
#include "vlt/output_file.h"
#include "vlt/photo_packer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

namespace vlt {

namespace fs = std::filesystem;

namespace {

struct Photo {
    fs::path source;
    std::string shownName; // relative to the pictures folder, for messages
    std::string fileName;  // as it came
    std::string taken;     // "2026:07:14 15:42:10", or empty
    std::string copyName;  // under photos/
};

struct Group {
    std::string label;
    std::vector<Photo> photos;
};

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

bool pictureFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return !isHidden(entry.path()) && entry.is_regular_file(ec) && looksLikePicture(entry.path());
}

// The pictures of `folder`, those of its subfolders too when `deep`, in
// name order.
std::vector<fs::path> picturesIn(const fs::path& folder, bool deep) {
    std::vector<fs::path> found;
    std::error_code ec;
    if (deep) {
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (isHidden(it->path())) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (pictureFile(*it)) found.push_back(it->path());
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (pictureFile(entry)) found.push_back(entry.path());
    }
    if (ec) throw Error(folder.string() + ": cannot list: " + ec.message());
    std::sort(found.begin(), found.end());
    return found;
}

// One character of UTF-8 text at `i` (a byte that begins none counts as
// one, so that a name in another encoding loses no more than that byte).
std::size_t characterLength(const std::string& s, std::size_t i) {
    char32_t ignored = 0;
    return std::max<std::size_t>(1, utf8::decode(s, i, ignored));
}

// `text` as a caption or a label can hold it, `room` characters of the font
// at most: what has no letter in the font becomes '?', a '|' (which ends a
// field) a '/', and a text too long keeps its start and its end about an
// ellipsis. The letters the font lacks stay as they are, for the build to
// fold (and say so).
std::string fitted(const std::string& text, int room) {
    struct Character {
        std::string bytes;
        int width;
    };
    std::vector<Character> characters;
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = characterLength(text, i);
        std::string c = text.substr(i, length);
        i += length;
        if (c == "|") c = "/";
        if (c == "\t") c = " ";
        const dataset::FoldedText folded = dataset::foldToFont(c);
        if (folded.badColumn > 0) c = "?";
        const int w = folded.badColumn > 0 ? 1 : int(folded.text.size());
        characters.push_back({c, w});
        width += w;
    }
    auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t k = from; k < to; ++k)
            out += characters[k].bytes;
        return out;
    };
    if (width <= room) return join(0, characters.size());
    // The end of a name (its number, its extension) tells photos apart as
    // much as its start.
    const int keepEnd = (room - 3) / 2, keepStart = room - 3 - keepEnd;
    std::size_t head = 0, tail = characters.size();
    for (int w = 0; head < characters.size() && w + characters[head].width <= keepStart; ++head)
        w += characters[head].width;
    for (int w = 0; tail > head && w + characters[tail - 1].width <= keepEnd; --tail)
        w += characters[tail - 1].width;
    return join(0, head) + "..." + join(tail, characters.size());
}

// A file name a caption line can hold: a space, '|' or '\' in it would be
// taken apart there, and a leading '#' would make its line a comment.
std::string copyNameFor(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        out += (c <= ' ' || c == '|' || c == '\\' || c == 0x7F || (i == 0 && c == '#')) ? '_'
                                                                                        : char(c);
    }
    return out;
}

// The title, from the folder's name: UTF-8 without control codes, at most
// as long as a title may be.
std::string titleFrom(const fs::path& pictures) {
    std::error_code ec;
    fs::path whole = fs::absolute(pictures, ec).lexically_normal();
    if (whole.filename().empty()) whole = whole.parent_path();
    const std::string name = whole.filename().string();
    std::string title;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = characterLength(name, i);
        std::string c = name.substr(i, length);
        if (dataset::firstNonText(c) != std::string::npos) c = "?";
        if (title.size() + c.size() > std::size_t(dataset::TitleLimit)) break;
        title += c;
        i += length;
    }
    return title.empty() ? "My photos" : title;
}

struct Date {
    int year, month, day, hour, minute;
};

std::optional<Date> dateOf(const std::string& taken) {
    if (taken.size() < 16) return std::nullopt;
    Date d{std::stoi(taken.substr(0, 4)), std::stoi(taken.substr(5, 2)),
           std::stoi(taken.substr(8, 2)), std::stoi(taken.substr(11, 2)),
           std::stoi(taken.substr(14, 2))};
    const std::chrono::year_month_day ymd{std::chrono::year(d.year),
                                          std::chrono::month(unsigned(d.month)),
                                          std::chrono::day(unsigned(d.day))};
    if (!ymd.ok() || d.hour > 23 || d.minute > 59) return std::nullopt;
    return d;
}

constexpr const char* MonthNames[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};

std::string weekdayOf(const Date& d) {
    static constexpr const char* Names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const std::chrono::weekday w{std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year(d.year), std::chrono::month(unsigned(d.month)),
        std::chrono::day(unsigned(d.day))}}};
    return Names[w.c_encoding()];
}

// "Saturday 14 July 2026", "July 2026", "2026": a row of one day, month or year.
std::string dayLabel(const Date& d) {
    return weekdayOf(d) + " " + std::to_string(d.day) + " " + MonthNames[d.month - 1] + " " +
           std::to_string(d.year);
}

std::string whenTaken(const Date& d) {
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", d.hour, d.minute);
    return dayLabel(d) + ", " + time;
}

// Photos of one group in the order they were taken, where all say when;
// else in name order, as a camera numbers them.
void order(std::vector<Photo>& photos) {
    const bool dated = std::all_of(photos.begin(), photos.end(),
                                   [](const Photo& p) { return dateOf(p.taken).has_value(); });
    std::stable_sort(photos.begin(), photos.end(), [dated](const Photo& a, const Photo& b) {
        return dated && a.taken != b.taken ? a.taken < b.taken : a.shownName < b.shownName;
    });
}

// The photos of a flat folder by the day (or month, or year) they were
// taken, in as many rows as there are; the undated ones in a row of their
// own at the end.
std::vector<Group> byDate(std::vector<Photo> photos, std::size_t rows, std::string& each) {
    std::vector<Group> groups;
    for (const int level : {0, 1, 2}) {
        each = level == 0 ? "day" : level == 1 ? "month" : "year";
        std::map<std::string, Group> keyed;
        Group undated{"Other photos", {}};
        for (const Photo& p : photos) {
            const std::optional<Date> d = dateOf(p.taken);
            if (!d) {
                undated.photos.push_back(p);
                continue;
            }
            const std::string key = p.taken.substr(0, level == 0 ? 10 : level == 1 ? 7 : 4);
            Group& g = keyed[key];
            if (g.label.empty())
                g.label = level == 0   ? dayLabel(*d)
                          : level == 1 ? std::string(MonthNames[d->month - 1]) + " " +
                                             std::to_string(d->year)
                                       : std::to_string(d->year);
            g.photos.push_back(p);
        }
        groups.clear();
        for (auto& [key, g] : keyed)
            groups.push_back(std::move(g));
        if (!undated.photos.empty()) groups.push_back(std::move(undated));
        if (groups.size() <= rows) break;
    }
    return groups;
}

// Adjacent groups merged until they fit the rows.
std::vector<Group> merged(std::vector<Group> groups, std::size_t rows) {
    if (groups.size() <= rows) return groups;
    std::vector<Group> out;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = r * groups.size() / rows, to = (r + 1) * groups.size() / rows;
        Group g{groups[from].label + (to - from > 1 ? " to " + groups[to - 1].label : ""), {}};
        for (std::size_t k = from; k < to; ++k)
            g.photos.insert(g.photos.end(), groups[k].photos.begin(), groups[k].photos.end());
        out.push_back(std::move(g));
    }
    return out;
}

// How many photos of each group the report takes: as many of each as the
// room allows, the same for all where they have more.
std::vector<std::size_t> shares(const std::vector<Group>& groups, std::size_t room) {
    std::vector<std::size_t> share(groups.size(), 0);
    for (std::size_t left = room; left > 0;) {
        bool given = false;
        for (std::size_t g = 0; g < groups.size() && left > 0; ++g)
            if (share[g] < groups[g].photos.size()) {
                ++share[g];
                --left;
                given = true;
            }
        if (!given) break;
    }
    return share;
}

void writeText(const fs::path& path, const std::string& text) {
    writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

std::vector<std::string> newReportFromPhotos(const fs::path& dir, const fs::path& pictures) {
    std::error_code ec;
    if (!fs::is_directory(pictures, ec))
        throw Error(pictures.string() + ": not a folder of photos");
    const bool existed = startNewFolder(dir);
    std::vector<std::string> told;

    // The rows: the folder's own photos, then each subfolder's.
    std::vector<std::pair<std::string, std::vector<fs::path>>> found;
    const std::string title = titleFrom(pictures);
    found.emplace_back(title, picturesIn(pictures, false));
    std::vector<fs::path> subfolders;
    for (const auto& entry : fs::directory_iterator(pictures, ec))
        if (!isHidden(entry.path()) && entry.is_directory(ec)) subfolders.push_back(entry.path());
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders)
        if (std::vector<fs::path> inside = picturesIn(sub, true); !inside.empty())
            found.emplace_back(sub.filename().string(), std::move(inside));

    std::vector<Group> groups;
    std::size_t total = 0;
    for (auto& [label, paths] : found) {
        Group g{label, {}};
        for (const fs::path& path : paths) {
            Photo p{
                path, fs::relative(path, pictures, ec).string(), path.filename().string(), {}, {}};
            try {
                const PictureSize size = readPictureSize(path);
                checkPictureSize(path, size);
                p.taken = size.taken;
            } catch (const Error& e) {
                told.push_back(std::string(e.what()) + "; left out");
                continue;
            }
            g.photos.push_back(std::move(p));
        }
        total += g.photos.size();
        if (!g.photos.empty()) groups.push_back(std::move(g));
    }
    if (groups.empty())
        throw Error(pictures.string() + ": holds no photos vlt reads (" + std::string(ReadFormats) +
                    " files)");

    // Two rows go to the heading: the title and an empty row below it.
    const std::size_t rows = std::size_t(dataset::MenuRows) - 2;
    const bool bySubfolder = groups.size() > 1 || found.size() > 1;
    const bool dated = std::any_of(groups[0].photos.begin(), groups[0].photos.end(),
                                   [](const Photo& p) { return dateOf(p.taken).has_value(); });
    std::string each = bySubfolder ? "folder" : "";
    if (!bySubfolder && dated) groups = byDate(std::move(groups[0].photos), rows, each);
    groups = merged(std::move(groups), rows);
    for (Group& g : groups)
        order(g.photos);

    // Spread evenly over each row's photos when not all fit.
    const std::vector<std::size_t> share = shares(groups, std::size_t(dataset::MaxPhotos));
    std::vector<std::string> leftOut;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<Photo> kept;
        const std::size_t count = groups[g].photos.size();
        for (std::size_t k = 0, next = 0; k < count; ++k) {
            const std::size_t wanted =
                next < share[g] ? (2 * next + 1) * count / (2 * share[g]) : count;
            if (k == wanted) {
                kept.push_back(groups[g].photos[k]);
                ++next;
            } else {
                leftOut.push_back(groups[g].photos[k].shownName);
            }
        }
        groups[g].photos = std::move(kept);
    }

    // Names under photos/ that a caption line can hold, none twice in any
    // case of its letters.
    std::vector<std::string> taken;
    for (Group& g : groups)
        for (Photo& p : g.photos) {
            const std::string base = copyNameFor(p.fileName);
            const std::size_t dot = base.rfind('.');
            const std::string stem =
                dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
            const std::string ext = stem.size() == base.size() ? "" : base.substr(stem.size());
            std::string name = base;
            for (int n = 2;
                 std::any_of(taken.begin(), taken.end(),
                             [&](const std::string& t) { return filenames::same(t, name); });
                 ++n)
                name = stem + "-" + std::to_string(n) + ext;
            taken.push_back(name);
            p.copyName = name;
        }

    std::string index = "# The report's title, shown as the window's.\ntitle | " + title + "\n";
    std::string captions =
        "# One line for each photo: FILE | first line | second line, each line at most\n"
        "# 38 characters. A portrait photo is cut about its upper part; put 'fit',\n"
        "# 'attention' or a point such as '50% 20%' after FILE to cut it otherwise.\n";
    std::string menu = "# One line for each menu row, an empty line an empty row:\n"
                       "#   LABEL | photos FILE FILE ...\n";
    // The menu opens on its seventh row (the sample's first row of texts):
    // the first row of photos goes there, the title two rows above it.
    const std::size_t first = std::min<std::size_t>(6, dataset::MenuRows - groups.size());
    for (std::size_t r = 0; r + 2 < first; ++r)
        menu += "\n";
    std::string heading = fitted(title, dataset::MenuColumns);
    const std::size_t width = dataset::foldToFont(heading).text.size();
    heading = std::string((std::size_t(dataset::MenuColumns) -
                           std::min<std::size_t>(width, dataset::MenuColumns)) /
                              2,
                          ' ') +
              heading;
    if (!heading.empty() && heading[0] == '#') heading[0] = ' ';
    menu += (first >= 2 ? heading + "\n\n" : "");
    std::size_t photosWritten = 0;
    for (const Group& g : groups) {
        const std::string prefix = "Pictures:    ";
        menu += prefix + fitted(g.label, dataset::MenuColumns - int(prefix.size())) + " | photos";
        for (const Photo& p : g.photos) {
            menu += " " + p.copyName;
            const std::optional<Date> d = dateOf(p.taken);
            const std::string name =
                fitted(fs::path(p.fileName).stem().string(), dataset::CaptionLineLength);
            captions +=
                p.copyName + " | " + (d ? whenTaken(*d) + " | " + name : name + " |") + "\n";
            ++photosWritten;
        }
        menu += "\n";
    }
    if (!leftOut.empty()) {
        captions += "#\n# Left out, since a report holds at most " +
                    std::to_string(dataset::MaxPhotos) +
                    " photos (to show one instead of another,\n# copy it into photos/ and give it "
                    "a line here and a place in menu.txt):\n";
        for (std::string name : leftOut) {
            // A line end in a file name would end the comment.
            std::replace_if(
                name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
            captions += "#   " + name + "\n";
        }
        told.push_back(pictures.string() + " holds " + std::to_string(total) +
                       " photos, a report at most " + std::to_string(dataset::MaxPhotos) +
                       ": left out " + std::to_string(leftOut.size()) +
                       " of them, spread over the rows, named at the end of " +
                       (dir / "captions.txt").string());
    }

    try {
        fs::create_directories(dir / "photos");
        writeText(dir / "index.txt", index);
        writeText(dir / "captions.txt", captions);
        writeText(dir / "menu.txt", menu);
        for (const Group& g : groups)
            for (const Photo& p : g.photos) {
                stopIfSignalled();
                fs::copy_file(p.source, dir / "photos" / p.copyName);
            }
    } catch (const fs::filesystem_error& e) {
        undoNewFolder(dir, existed);
        throw Error(e.path1().string() + ": cannot copy: " + e.code().message());
    } catch (...) {
        undoNewFolder(dir, existed);
        throw;
    }
    told.push_back(std::to_string(photosWritten) + " photos in " + std::to_string(groups.size()) +
                   (groups.size() == 1 ? " row" : " rows") +
                   (each.empty() ? "" : ", one a " + each));
    return told;
}

} // namespace vlt
