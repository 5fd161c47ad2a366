#include "dataset/loader.h"

#include "dataset/install.h"
#include "lib/file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dataset {

namespace {

class File {
  public:
    // As the program's own open does: no link followed, no wait on a FIFO
    // that nobody writes to.
    explicit File(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }

    bool readAt(uint64_t offset, uint8_t* into, size_t count) const {
        while (count > 0) {
            const ssize_t n = ::pread(fd_, into, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            into += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

std::vector<std::vector<uint8_t>> slideShowsOf(const DataSet& set) {
    std::vector<std::vector<uint8_t>> shows;
    for (const MenuRow& row : set.menuRows)
        if (row.kind == RowKind::SlideShow && row.index < set.photoLists.size())
            shows.push_back(set.photoLists[row.index]);
    return shows;
}

void useBuiltin(LoadedReport& report) {
    installBuiltinDataSet();
    const DataSet& builtin = builtinDataSet();
    report.title = builtin.title;
    report.ownDataSet = false;
    report.slideShows = slideShowsOf(builtin);
}

} // namespace

bool loadReportData(const std::string& directory, const char* photoFile, LoadedReport& report,
                    std::string& error) {
    report = {};
    // The file the stand-in DOS will open when the program asks for it: the
    // same lookup, so that the menu and the photos come from one file.
    char found[PATH_MAX];
    if (photoFile != nullptr && filenames::find(directory.c_str(), photoFile, found))
        report.path = found;
    if (report.path.empty()) {
        // The program says what it makes of a missing file when it looks.
        useBuiltin(report);
        if (photoFile == nullptr) report.title.clear(); // a program that reads no report
        return true;
    }
    const File file(report.path);
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Not readable here: nor by the program, which deals with that itself.
        useBuiltin(report);
        return true;
    }
    const ReportChunk chunk = readReportChunk(
        static_cast<uint64_t>(st.st_size), [&file](uint64_t offset, uint8_t* into, size_t count) {
            return file.readAt(offset, into, count);
        });
    if (chunk.fault) {
        error = report.path + ": data chunk at byte " + std::to_string(chunk.fault->offset) + ": " +
                chunk.fault->what;
        return false;
    }
    if (!chunk.set) {
        useBuiltin(report);
        return true;
    }
    installDataSet(*chunk.set);
    report.title = chunk.set->title;
    report.slideShows = slideShowsOf(*chunk.set);
    report.ownDataSet = true;
    return true;
}

void restoreBuiltinData() {
    installBuiltinDataSet();
}

} // namespace dataset
