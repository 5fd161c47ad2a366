#include "lib/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace filenames {

namespace {

bool dosNameCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

} // namespace

bool isShortName(const char* name) {
    int base = 0;
    const char* p = name;
    while (*p && *p != '.') {
        if (!dosNameCharacter(static_cast<unsigned char>(*p)) || ++base > 8) return false;
        ++p;
    }
    if (base == 0) return false;
    if (!*p) return true;
    ++p; // the dot
    int extension = 0;
    while (*p) {
        if (!dosNameCharacter(static_cast<unsigned char>(*p)) || ++extension > 3) return false;
        ++p;
    }
    return extension > 0;
}

bool find(const char* directory, const char* name, char (&path)[PATH_MAX]) {
    int length = std::snprintf(path, sizeof path, "%s/%s", directory, name);
    if (length < 0 || length >= static_cast<int>(sizeof path)) return false;
    struct stat st;
    if (::lstat(path, &st) == 0) return true;
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return false;
    char best[NAME_MAX + 1] = "";
    while (const dirent* entry = ::readdir(dir))
        if (::strcasecmp(entry->d_name, name) == 0 &&
            (best[0] == 0 || std::strcmp(entry->d_name, best) < 0))
            std::snprintf(best, sizeof best, "%s", entry->d_name);
    ::closedir(dir);
    if (best[0] == 0) return false;
    length = std::snprintf(path, sizeof path, "%s/%s", directory, best);
    return length >= 0 && length < static_cast<int>(sizeof path);
}

std::filesystem::path resolve(const std::filesystem::path& directory,
                              const std::filesystem::path& relative) {
    std::filesystem::path at = directory;
    for (const std::filesystem::path& part : relative) {
        char found[PATH_MAX];
        if (part != "." && part != ".." && find(at.c_str(), part.c_str(), found))
            at = found;
        else
            at /= part;
    }
    return at;
}

bool same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool exists(const std::string& directory, const std::string& name) {
    char found[PATH_MAX];
    return find(directory.c_str(), name.c_str(), found);
}

} // namespace filenames
