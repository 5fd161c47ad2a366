// Where a command's output goes: a file, or standard output for "-". A file
// is written under a temporary name beside its target and renamed into place
// only once it is complete, so a failure (a full disk, a bad input found
// late) never leaves a partial file or a half-replaced one behind.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vlt {

class OutputFile {
  public:
    // Refuses, with an Error that says why:
    // - a target that exists and is not a regular file (a folder, a device
    //   such as /dev/null, a FIFO, a socket), which a rename would replace;
    // - a target that is the same file as one of `inputs` (followed through
    //   symbolic links and hard links), which would be lost if the command
    //   failed half-way and is never what was meant;
    // - "-" when standard output is a terminal or one of `inputs`.
    // A symbolic link to a regular file stays a link: the file it points
    // to is the one replaced. An existing target's permissions are kept,
    // and its owner and group where this user may give them.
    explicit OutputFile(const std::filesystem::path& target,
                        std::span<const std::filesystem::path> inputs = {});
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Without commit() the temporary file is removed and the target is left
    // as it was.
    ~OutputFile();

    void write(std::span<const std::uint8_t> bytes);
    // Flushes the file to disk and renames it into place.
    void commit();

    bool isStandardOutput() const { return standardOutput_; }
    // The name used in messages: the target as given.
    const std::string& name() const { return name_; }

  private:
    [[noreturn]] void fail(const std::string& what, int error);

    std::string name_;
    std::filesystem::path target_; // symbolic links resolved
    std::string temporary_;
    int fd_ = -1;
    bool standardOutput_ = false;
    bool committed_ = false;
};

// One whole output at once.
void writeOutput(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                 std::span<const std::filesystem::path> inputs = {});

} // namespace vlt
