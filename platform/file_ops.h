#pragma once
// The file operations the program makes besides its INI files: replacing a file whole so that no
// reader ever sees half of it, deleting, creating directories and asking what a path names.

#include <string>
#include <string_view>
#include <system_error>

namespace konsivo {

// Reads a whole file into content; the error, or an empty error_code (content is left alone on
// failure).
std::error_code readFileContents(const std::string& path, std::string& content);
// The same, true on success.
bool readWholeFile(const std::string& path, std::string& content);

// Replaces (or creates) path with content. An existing file keeps its owner, group, mode and hard
// links. The bytes go to a temporary file in the same directory, which is given the old file's
// owner, group and mode, reaches the disk and is renamed over path, so a reader sees the old file
// or the new one, never half of one. Where the rename would lose what cannot be kept (the file has
// another hard link, or this process may not give a new file the old owner or group) or the
// directory takes no new files, the file is rewritten in place instead: the space is reserved
// first (a full disk leaves the file as it was), the new bytes are written over the old ones and
// the file is cut to length, so it is never empty, but a reader during the write may see old and
// new bytes mixed. A file that counts as read-only is left alone (an error): one whose mode grants
// write to nobody, whoever runs the program (root too, as a read-only attribute would stop it), or
// one that this process may not write. A symbolic link has its target replaced. A new file gets
// 0666 less the umask. Returns the error, or an empty error_code on success; on failure path is
// left as it was.
std::error_code replaceFileContents(const std::string& path, std::string_view content);

// Copies source over target, replacing an existing target, the way replaceFileContents writes.
// False when the source cannot be read, the target's directory is missing, the target exists but
// counts as read-only (a read-only status file is not overwritten), or target names the source
// itself, by whatever path (a file is never copied onto itself).
bool copyFileOver(const std::string& source, const std::string& target);

// Makes path anew (an existing file is emptied first) holding content; the error, or an empty
// error_code.
std::error_code createFileWith(const std::string& path, std::string_view content);
// Appends data to the existing file path as one piece: when it does not go through whole (a full
// disk takes its first part) the file is cut back to its old length. The file is never created
// here: a file that has gone stays gone. The error, or an empty error_code.
std::error_code appendWhole(const std::string& path, std::string_view data);

// unlink; the error, or an empty error_code.
std::error_code deleteFile(const std::string& path);

// Creates the directory with every missing parent; false when it does not exist afterwards.
bool createDirectories(const std::string& path);

// Writes all of data to fd, retrying short writes and interruptions; false on an error.
bool writeAll(int fd, std::string_view data);

bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);

}  // namespace konsivo
