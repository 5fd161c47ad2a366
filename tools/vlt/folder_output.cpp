#include "vlt/folder_output.h"

#include "lib/folder_files.h"

#include "vlt/interruption.h"
#include "vlt/output_file.h"
#include "vlt/record.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlt {

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string errorText(int error) {
    return std::strerror(error);
}

} // namespace

FolderOutput::FolderOutput(const fs::path& dir, bool replace, std::span<const fs::path> inputs)
    : dir_(dir), replace_(replace), inputs_(inputs.begin(), inputs.end()) {
    if (dir_.empty()) throw Error("the folder name is empty");
    struct stat st {};
    if (::stat(dir_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw Error(dir_.string() + ": is " + folderfiles::kindOf(st.st_mode) +
                        ", not a folder");
    } else if (errno == ENOENT) {
        makeFolders(dir_);
    } else {
        throw Error(dir_.string() + ": cannot look at it: " + errorText(errno));
    }
    const std::string pattern = (dir_ / ".vlt-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        removeCreatedFolders();
        throw Error(dir_.string() + ": cannot write in it: " + errorText(error));
    }
    staging_ = name.data();
}

FolderOutput::~FolderOutput() {
    if (committed_) return;
    removeStaging();
    removeCreatedFolders();
}

void FolderOutput::makeFolders(const fs::path& folder) {
    // Outermost first, so that each one made can be taken away again.
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw Error(p.string() + ": is " + folderfiles::kindOf(st.st_mode) +
                            ", not a folder");
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            throw Error(it->string() + ": cannot make the folder: " + errorText(errno));
        createdFolders_.push_back(*it);
    }
}

void FolderOutput::removeStaging() {
    if (staging_.empty()) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    staging_.clear();
}

void FolderOutput::removeCreatedFolders() {
    // Only folders this output made, and only while they are empty.
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it)
        ::rmdir(it->c_str());
    createdFolders_.clear();
}

const std::map<std::string, std::string>& FolderOutput::namesIn(const fs::path& folder) {
    auto found = listings_.find(folder);
    if (found != listings_.end()) return found->second;
    std::map<std::string, std::string>& names = listings_[folder];
    const fs::path where = dir_ / folder;
    struct stat st {};
    if (::stat(where.c_str(), &st) != 0) return names;
    if (!S_ISDIR(st.st_mode))
        throw Error(where.string() + ": is " + folderfiles::kindOf(st.st_mode) +
                    ", in the way of a folder to write into");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(where, ec)) {
        const std::string name = e.path().filename().string();
        if (e.path() != staging_) names.emplace(lowerCase(name), name);
    }
    if (ec) throw Error(where.string() + ": cannot list: " + ec.message());
    return names;
}

FolderOutput::Entry& FolderOutput::entryFor(const fs::path& name) {
    const std::string key = lowerCase(name.string());
    if (const auto known = entryIndex_.find(key); known != entryIndex_.end())
        return entries_[known->second];
    if (name.empty() || name.is_absolute() || !name.has_filename())
        throw Error(dir_.string() + ": cannot write '" + name.string() + "' into it");
    for (const auto& part : name)
        if (part == "..")
            throw Error(dir_.string() + ": '" + name.string() + "' leaves the folder");

    Entry entry{name, {}, false};
    const auto& names = namesIn(name.parent_path());
    const auto match = names.find(lowerCase(name.filename().string()));
    if (match != names.end()) {
        const fs::path existing = name.parent_path() / match->second;
        const fs::path shown = dir_ / existing;
        struct stat st {};
        if (::lstat(shown.c_str(), &st) != 0)
            throw Error(shown.string() + ": cannot look at it: " + errorText(errno));
        if (!S_ISREG(st.st_mode))
            throw Error(shown.string() + ": is in the way and is " +
                        folderfiles::kindOf(st.st_mode) +
                        ", not a regular file; nothing was written");
        for (const fs::path& input : inputs_) {
            struct stat in {};
            if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
                throw Error(shown.string() + ": is in the way and is the input (" + input.string() +
                            "); nothing was written");
        }
        if (!replace_)
            throw Error(shown.string() + ": is in the way; nothing was written (--force " +
                        "replaces files)");
        entry.existing = existing;
    }
    entryIndex_.emplace(key, entries_.size());
    entries_.push_back(entry);
    return entries_.back();
}

void FolderOutput::claim(const fs::path& name) {
    entryFor(name);
}

void FolderOutput::write(const fs::path& name, std::span<const std::uint8_t> bytes) {
    if (committed_ || staging_.empty()) throw Error(dir_.string() + ": written after it was done");
    stopIfSignalled();
    Entry& entry = entryFor(name);
    const fs::path staged = staging_ / entry.name;
    std::error_code ec;
    fs::create_directories(staged.parent_path(), ec);
    // A new file in the private staging folder: nothing to replace, and
    // commit() makes them all last at once. Named as it will be, not as staged.
    const std::string shown = (dir_ / entry.name).string();
    const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw Error(shown + ": cannot write it: " + errorText(errno));
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += std::size_t(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(staged.c_str());
        throw Error(shown + ": write failed: " + errorText(error));
    }
    entry.written = true;
}

void FolderOutput::commit() {
    if (committed_) return;
    const fs::path backups = staging_ / ".replaced";
    struct Done {
        fs::path placed;   // under dir_
        fs::path backup;   // under backups, empty when nothing was replaced
        fs::path restored; // where the backup goes back to
    };
    // Every staged file on disk before any takes its place, in one step.
    if (const int fd = ::open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        const int synced = ::syncfs(fd);
        const int error = errno;
        ::close(fd);
        if (synced != 0) throw Error(dir_.string() + ": write failed: " + errorText(error));
    }
    std::vector<Done> done;
    auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (!it->placed.empty()) ::unlink(it->placed.c_str());
            if (!it->backup.empty()) ::rename(it->backup.c_str(), it->restored.c_str());
        }
    };
    try {
        std::size_t n = 0;
        for (const Entry& e : entries_) {
            if (!e.written) continue;
            const fs::path target = dir_ / e.name;
            const fs::path staged = staging_ / e.name;
            if (e.name.has_parent_path()) makeFolders(dir_ / e.name.parent_path());
            Done step;
            if (!e.existing.empty()) {
                const fs::path existing = dir_ / e.existing;
                struct stat st {};
                if (::stat(existing.c_str(), &st) == 0) ::chmod(staged.c_str(), st.st_mode & 07777);
                if (n == 0 && ::mkdir(backups.c_str(), 0700) != 0 && errno != EEXIST)
                    throw Error(dir_.string() + ": cannot write in it: " + errorText(errno));
                const fs::path backup = backups / std::to_string(n++);
                if (::rename(existing.c_str(), backup.c_str()) != 0)
                    throw Error(existing.string() + ": cannot replace it: " + errorText(errno));
                step.backup = backup;
                step.restored = existing;
                done.push_back(step);
            }
            if (::rename(staged.c_str(), target.c_str()) != 0)
                throw Error(target.string() + ": cannot write it: " + errorText(errno));
            if (step.backup.empty())
                done.push_back({target, {}, {}});
            else
                done.back().placed = target;
        }
    } catch (...) {
        undo();
        throw;
    }
    // The names are in place; make that last through a power cut.
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    committed_ = true;
    removeStaging();
}

} // namespace vlt
