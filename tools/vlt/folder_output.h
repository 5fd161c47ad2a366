// Files written into a folder as one step: each file goes first into a
// hidden staging folder inside the target folder, and commit() moves them
// all into place. Until then, and whenever a step fails, the folder is left
// as it was, down to not existing at all when it did not exist before. A
// file already in the way is never replaced unless replacing was asked for,
// and even then only a regular file that is not one of the inputs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vlt {

class FolderOutput {
  public:
    // Refuses a `dir` that exists and is not a folder. Creates it (and any
    // missing parents) when it is missing; the destructor removes them again
    // unless commit() ran.
    FolderOutput(const std::filesystem::path& dir, bool replace,
                 std::span<const std::filesystem::path> inputs = {});
    FolderOutput(const FolderOutput&) = delete;
    FolderOutput& operator=(const FolderOutput&) = delete;
    ~FolderOutput();

    // Says that `name` (a path relative to the folder, such as "01.png" or
    // "photos/01.png") will be written, and refuses it now if something is
    // in its way: a file of the same name in any case (names match as on
    // DOS) when replacing was not asked for, anything that is not a regular
    // file, one of the inputs. Claiming every name before the work starts
    // names the first file in the way before any time is spent.
    void claim(const std::filesystem::path& name);
    // Writes one file into the staging folder, claiming its name first.
    void write(const std::filesystem::path& name, std::span<const std::uint8_t> bytes);
    // Moves every written file into place, replacing what was claimed for
    // replacing. A failure part-way puts back what was there.
    void commit();

    const std::filesystem::path& folder() const { return dir_; }

  private:
    struct Entry {
        std::filesystem::path name;     // relative, as it will be
        std::filesystem::path existing; // what is in the way, empty if nothing
        bool written = false;
    };
    Entry& entryFor(const std::filesystem::path& name);
    // The names in `folder` (under the target folder), by their lower-case
    // spelling; empty for a folder that is not there yet.
    const std::map<std::string, std::string>& namesIn(const std::filesystem::path& folder);
    void makeFolders(const std::filesystem::path& folder);
    void removeStaging();
    void removeCreatedFolders();

    std::filesystem::path dir_;
    bool replace_;
    std::vector<std::filesystem::path> inputs_;
    std::filesystem::path staging_;
    std::vector<std::filesystem::path> createdFolders_; // in the order made
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> entryIndex_; // lower-case name to entry
    std::map<std::filesystem::path, std::map<std::string, std::string>> listings_;
    bool committed_ = false;
};

} // namespace vlt
