#include "host/screenshot.h"

#include "host/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

std::string screenshotName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "vellorum-%04d.png", n);
    return name;
}

// Gives the finished temporary file the name `path` unless something has
// that name already (EEXIST then). Atomic where the file system allows.
int placeWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without it: a hard link is just as sure not to replace.
    if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

// Writes the bytes to a new hidden file in `folder`; its name in `temporary`.
int writeTemporary(const std::string& folder, const std::vector<uint8_t>& bytes,
                   std::string& temporary) {
    std::string pattern = folder + "/.vellorum-shot-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    temporary = name.data();
    int error = 0;
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += size_t(n);
    }
    // mkstemp makes the file private; a screenshot is an ordinary picture.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (error == 0 && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

ScreenshotResult saveScreenshot(const std::string& folder, const platform::Picture& picture,
                                uint64_t frame) {
    ScreenshotResult result;
    const std::string frameText = "the picture of frame " + std::to_string(frame);
    auto notSaved = [&](const std::string& where, const std::string& why) {
        result.notice = "screenshot not saved: " + why;
        result.message = frameText + " was not saved: " + where + ": " + why;
        return result;
    };

    int first = 1;
    while (first <= MaxScreenshotNumber && exists(folder + "/" + screenshotName(first)))
        ++first;
    const std::string all = "vellorum-0001.png to " + screenshotName(MaxScreenshotNumber);
    if (first > MaxScreenshotNumber) return notSaved(folder, all + " all exist");

    std::vector<uint8_t> png;
    std::string error;
    if (!encodePng(picture, png, error)) return notSaved(folder, error);
    std::string temporary;
    if (int e = writeTemporary(folder, png, temporary); e != 0)
        return notSaved(folder + "/" + screenshotName(first), std::strerror(e));

    // Another program may take a name between the look and the write.
    for (int n = first; n <= MaxScreenshotNumber; ++n) {
        const std::string path = folder + "/" + screenshotName(n);
        const int e = placeWithoutReplacing(temporary, path);
        if (e == EEXIST) continue;
        if (e != 0) {
            ::unlink(temporary.c_str());
            return notSaved(path, std::strerror(e));
        }
        result.saved = true;
        result.path = path;
        result.notice = "saved " + screenshotName(n);
        result.message = "saved " + frameText + " as " + path;
        return result;
    }
    ::unlink(temporary.c_str());
    return notSaved(folder, all + " all exist");
}

} // namespace host
