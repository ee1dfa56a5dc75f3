#pragma once
// Where the program is and what a path means: the running executable's own path, and the full-path
// expansion that every file name goes through ("made absolute").

#include <string>
#include <string_view>

namespace konsivo {

// The running executable's full path as the kernel reports it (/proc/self/exe). Empty when it
// cannot be read.
std::string executablePath();

// The full-path expansion: a relative path is taken against the current working directory at the
// moment of the call, "." steps and ".." steps are folded and repeated "/" collapse, all without
// touching the file system (no symbolic link is followed, nothing needs to exist). A trailing "/"
// is kept. An empty path gives an empty result. A relative path whose working directory cannot be
// named (it was deleted) comes back as it was given: used as it stands, it fails as a missing file
// does, and the log shows what was configured. There is no length limit of our own: the kernel's
// limit applies where the path is used.
std::string fullPathName(std::string_view path);
// The same against a given absolute directory instead of the working directory.
std::string fullPathName(std::string_view path, std::string_view currentDirectory);

// The path as a library that takes UTF-8 file names needs it (SQLite does, on every system):
// on Linux the path's bytes as they are, which are the file's name; on Windows the UTF-8 of the
// name the system's file calls are given, so a folder with non-ASCII characters opens there too.
std::string utf8FileName(std::string_view path);

// The separator the system writes between a path's steps: "/" on Linux, "\\" on Windows (where
// "/" and ":" also end a step).
char pathSeparator();

// The part after the last "/" (the whole path when it has none), and the part up to and including
// it (empty when it has none).
std::string_view fileNamePart(std::string_view path);
std::string_view directoryPart(std::string_view path);

}  // namespace konsivo
