// file_read.h — the one way the system and its host read a file from outside: a regular
// file only, opened without blocking, and never more than a stated size.
//
// A FIFO, a device (/dev/zero), a folder or a socket is refused before a byte is read, so
// a file named by a setting can neither hang the program nor make it read without end.
#pragma once

#include <cstddef>
#include <string>

namespace zp {

// Size limits of the files the program reads, in bytes.
inline constexpr size_t kMaxScriptBytes = 4u << 20;     // ZANDREL_SCRIPT
inline constexpr size_t kMaxPictureBytes = 128u << 20;  // ZANDREL_DESKTOP (a PNG)
inline constexpr size_t kMaxSettingsBytes = 16u << 20;  // control.ini and other settings files
inline constexpr size_t kMaxSoundBytes = 64u << 20;     // a .wav file played by name

struct FileRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status status = Status::Failed;
    std::string bytes;  // Ok: the whole file
    std::string why;    // otherwise: what is wrong, for a message ("not a regular file")
    bool ok() const { return status == Status::Ok; }
};

// Reads the whole of a regular file of at most limit bytes. Missing: nothing by that
// name (or a folder on the way is missing). NotRegular: a FIFO, device, folder or socket.
// TooLarge: more than limit bytes (also when the file grows past it while being read).
// noFollow: a symbolic link at path is not followed (Failed). The bytes are read into the
// result and nowhere else, so a caller that wipes them leaves no copy behind.
FileRead ReadRegularFile(const std::string& path, size_t limit, bool noFollow = false);

// The same for the file at path from the open folder dirFd (a relative path is looked up
// there, not in the current folder), so that a caller who checked a folder reads in it.
FileRead ReadRegularFileAt(int dirFd, const std::string& path, size_t limit, bool noFollow);

}  // namespace zp
