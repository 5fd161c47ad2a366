// A folder of a test's own under the system's temporary folder, and the few
// file reads and writes the tests do in it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// Made with a unique name, so that test runs of several build trees at once
// never share it, and open to every user, since some system tests run the
// program as user nobody. Removed with everything in it afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

// Each throws std::runtime_error when the file cannot be written.
void writeFile(const std::filesystem::path& file, const Bytes& bytes);
void writeText(const std::filesystem::path& file, const std::string& text);

// The whole file; empty when it cannot be read.
Bytes readBytes(const std::filesystem::path& file);
std::string readText(const std::filesystem::path& file);

} // namespace test
