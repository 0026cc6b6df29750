// A private temporary folder, removed with everything in it when the object goes, and whole files
// read and written as bytes. Every path here is UTF-8 text (see platform/paths.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

class TempFolder {
public:
    // Creates a new, empty folder under the system's temporary directory, named prefix-<random>.
    explicit TempFolder(const std::string& prefix = "ats");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name, as UTF-8 text.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Copies the plug-in library at source into folder, keeping its file name; returns the new path.
std::string copyPluginTo(const std::string& source, const TempFolder& folder);

// Removes the folder with everything in it, at any depth; what cannot be removed stays.
void removeFolder(const std::filesystem::path& folder);

// The files below the folder, at any depth, as paths that start with the folder as given; in no
// particular order. Links are not followed.
std::vector<std::string> filesBelow(const std::string& folder);

// Reads or writes a whole file as bytes; reading a missing file gives an empty string and false.
bool readFile(const std::string& path, std::string* contents);
bool writeFile(const std::string& path, const std::string& contents);

}  // namespace host
