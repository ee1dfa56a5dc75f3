#pragma once
// For the Windows form of the credentials check and its tests: who besides the owner a file's
// access list lets in. The groups that stand for other people are the well-known ones every
// Windows PC has: Everyone (S-1-1-0), Authenticated Users (S-1-5-11) and Users (S-1-5-32-545).
// SYSTEM and the Administrators keep their access, as root does on Linux.

#include <windows.h>

#include <string>

namespace konsivo {

// What the access list grants those groups, as the log tells it ("Everyone may read it",
// "Users may read and write it"); empty when it grants them nothing. A missing access list (a
// null DACL) lets everybody in: "everybody may read and write it (no access list)". Only allow
// entries that apply to the file itself count: a deny entry takes nothing away that matters
// here, and an inherit-only entry is for the files of a folder.
std::string othersWithAccess(const ACL* dacl, bool present);

}  // namespace konsivo
