#include "dataset/loader.h"

#include "dataset/builtin.h"
#include "dataset/install.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// The exact name, else the one entry that matches it without regard to case.
std::string findFile(const std::string& directory, const char* name) {
    const std::string exact = directory + "/" + name;
    struct stat st {};
    if (::stat(exact.c_str(), &st) == 0) return exact;
    std::string found;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (::strcasecmp(entry->d_name, name) == 0) {
                found = directory + "/" + entry->d_name;
                break;
            }
        ::closedir(dir);
    }
    return found;
}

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

void useBuiltin(LoadedReport& report) {
    data::installBuiltinDataSet();
    report.title = reinterpret_cast<const char*>(data::builtin::ReportTitle);
    report.ownDataSet = false;
}

} // namespace

bool loadReportData(const std::string& directory, const char* photoFile, LoadedReport& report,
                    std::string& error) {
    report = {};
    if (photoFile != nullptr) report.path = findFile(directory, photoFile);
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
    const data::ReportChunk chunk = data::readReportChunk(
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
    data::installDataSet(*chunk.set);
    report.title = chunk.set->title;
    report.ownDataSet = true;
    return true;
}

void restoreBuiltinData() {
    data::installBuiltinDataSet();
}

} // namespace host
