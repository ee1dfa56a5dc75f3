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

// Replaces (or creates) path with content: the bytes go to a temporary file in the same directory,
// reach the disk, and the temporary file is renamed over path, so a reader sees the old file or the
// new one, never half of one. A writable file in a directory that takes no new files is rewritten
// where it stands instead. A file that may not be written is left alone (an error), as rename would
// not ask. A symbolic link has its target replaced. An existing file keeps its permission bits; a
// new one gets 0666 less the umask. Returns the error, or an empty error_code on success; on
// failure path is left as it was.
std::error_code replaceFileContents(const std::string& path, std::string_view content);

// Copies source over target, replacing an existing target, the way replaceFileContents writes.
// False when the source cannot be read, the target's directory is missing, or the target exists
// but may not be written (a read-only status file is not overwritten).
bool copyFileOver(const std::string& source, const std::string& target);

// unlink; the error, or an empty error_code.
std::error_code deleteFile(const std::string& path);

// Creates the directory with every missing parent; false when it does not exist afterwards.
bool createDirectories(const std::string& path);

// Writes all of data to fd, retrying short writes and interruptions; false on an error.
bool writeAll(int fd, std::string_view data);

bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);

}  // namespace konsivo
