// Writing files so that nobody loses one: a replace that puts a new file in the place of the old in
// one step, whole or not at all; a file that then grows at its end, each addition on the disk before
// the next; and an append. The settings writer, the recorder and the bench's outputs all replace
// their files through FileReplace; the recorder keeps its recording open as a GrowingFile. Paths are
// UTF-8 on every system (the Windows side converts them for the system's wide services).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a replace does with a target that exists and is neither a file nor a folder: a device such
// as /dev/null or NUL, or a pipe.
enum class NonFileTarget {
    Refuse,     // the replace fails without opening it: a settings file or a recording is a file
    WriteInto,  // what is written goes straight into it, as a shell's ">" would put it there
};

class GrowingFile;

// One file replaced: what is written goes into a temporary file beside the target, which commit()
// puts in the target's place.
//
// - Steps: the temporary file ".<name>.tmp<pid>.<n>" is created beside the target (pid: the
//   writer's process; n: a number nobody can guess, so that no file can be planted at the name in
//   advance), exclusively: never through a link or over a file already there. write() adds to it
//   through a buffer; commit() writes out the rest, puts the file on the disk, closes it, renames it
//   over the target (Windows: MoveFileExW with write-through) and, on POSIX, puts the folder's entry
//   on the disk too.
// - Failure: a failure at any step before the rename leaves the old file exactly as it was (or no
//   file), removes the temporary file at once, drops every later write, and makes commit() false;
//   error() says why. A folder that cannot be synced after the rename is no failure: the new file
//   is in place either way.
// - Links: a target that is a symbolic link has the file it leads to replaced (up to 40 links are
//   followed, as the system does); the link stays a link. A dangling link gets its file made.
// - Folders and non-files: a folder in the target's place is refused ("a folder is in the way");
//   a device or a pipe as NonFileTarget says. Missing folders on the way are not made.
// - Owner and permissions (POSIX): the new file takes the old one's permission bits and, where the
//   writer may give a file away (root), its owner. It is created with no more permission than the
//   old file has, so that it is never readable by more people, even on a file system where the bits
//   cannot be set. Windows: the new file takes the folder's inherited permissions, as any new file
//   there; a read-only target is refused by the system.
// - Leftovers: after a successful replace, temporary files of the same target whose writer process
//   is gone (a writer killed mid-write) are removed; those of live processes, this one included,
//   are left alone, since they may be in flight. removeLeftovers() does the same for every target of
//   a kind in a folder.
// - Threads: one object is used by one thread at a time; objects of different threads may replace
//   different files at once.
class FileReplace {
public:
    // Opens the temporary file (or the device or pipe itself). A failure shows in error().
    FileReplace(const std::string& target, NonFileTarget nonFile);
    // Unless commit() succeeded: the temporary file is removed and the target stays as it was.
    ~FileReplace();
    FileReplace(const FileReplace&) = delete;
    FileReplace& operator=(const FileReplace&) = delete;

    // Adds bytes to the file; false once any step has failed, and after the commit.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Puts the file in the target's place; false, with error() set, when any step failed. A second
    // call returns what the first did.
    bool commit();
    // The same, keeping the new file open in keep for additions at its end: nobody can put another
    // file in its place between the commit and the additions. A device or a pipe written into is
    // closed as by commit(), and keep stays closed.
    bool commit(GrowingFile& keep);

    // Removes from folder the temporary files of replaces whose writer process is gone, for every
    // target whose name ends in ending (".scn"): what writers killed mid-write left for targets
    // that no later replace will name again.
    static void removeLeftovers(const std::string& folder, std::string_view ending);

    bool failed() const { return !error_.empty(); }
    // Why the replace failed: the system's reason ("No space left on device"), or what was in the
    // way, with the folder or file concerned where that helps. Empty while nothing failed.
    const std::string& error() const { return error_; }
    // The file that is replaced: the target with its links followed.
    const std::string& target() const { return target_; }

private:
    // Defined once for both systems (platform/file_write.cpp).
    static std::string temporaryPrefix(std::string_view fileName);
    static std::uint64_t writerOf(std::string_view afterPrefix);
    // The writer of a temporary file named entry: of the target named name, or (name empty) of any
    // target whose name ends in ending; 0 when entry is no such file.
    static std::uint64_t writerOfLeftover(std::string_view entry, std::string_view name,
                                          std::string_view ending);
    static std::uint64_t nextNumber();
    bool commitInto(GrowingFile* keep);
    void fail(std::string reason);
    bool sendBuffer();

    // Defined by each system's side (posix/file_write.cpp, win32/file_write.cpp).
    void open(NonFileTarget nonFile);
    bool send(const char* data, std::size_t size);  // straight to the open file
    void finish(GrowingFile* keep);                 // sync, close (unless kept), rename, sync the folder
    void discard();                                 // close and remove the temporary file
    // After the rename: the open new file goes to keep (its own file closed first).
    void handOver(GrowingFile& keep);
    // Removes the temporary files in folder (ending in a separator, or empty: the current folder)
    // whose writer is gone, as writerOfLeftover picks them.
    static void removeStale(const std::string& folder, std::string_view name, std::string_view ending);
    static std::uint64_t processId();
    static std::uint64_t entropy();  // bits that differ from call to call and cannot be guessed

    std::string target_;
    std::string temp_;  // empty when the target itself (a device or a pipe) is written into
    std::intptr_t handle_ = -1;
    std::uint64_t written_ = 0;  // bytes sent to the open file
    std::string buffer_;
    std::string error_;
    bool committed_ = false;
    bool finished_ = false;
};

// A file that grows at its end, each addition put on the disk (fsync, FlushFileBuffers) before
// add() returns, so that a crash or a power cut at any moment leaves the file as it was after some
// whole addition, perhaps with part of the next one after it. Opened by FileReplace::commit(keep),
// which creates the file whole first. One thread at a time.
class GrowingFile {
public:
    GrowingFile() = default;
    // Closes the file.
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    bool isOpen() const { return handle_ != -1; }
    // The file's length: what the replace wrote and every whole addition since.
    std::uint64_t size() const { return size_; }
    // Adds the text at the end and puts it on the disk. On failure the file is cut back to its
    // length before the call, so that a later addition follows the last whole one; false then, with
    // error() saying why. Should the cut fail too, the file is closed and every later add is false.
    bool add(std::string_view text);
    void close();
    // Why the last add failed; empty after one that succeeded.
    const std::string& error() const { return error_; }

private:
    friend class FileReplace;
    // Defined by each system's side.
    bool sendAndSync(std::string_view text);  // false with errno or the last error set
    bool cutBack();
    std::string lastReason() const;

    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
    std::string error_;
};

// A whole replace in one call: FileReplace, one write, commit.
bool replaceFile(const std::string& path, std::string_view contents, NonFileTarget nonFile);

// Adds the text at the end of the file, creating it if missing (permissions from the process's
// defaults). Never waits for a pipe that nobody reads. False when the text could not be added whole.
bool appendToFile(const std::string& path, std::string_view text);

}  // namespace platform
