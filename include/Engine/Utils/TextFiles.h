#pragma once
// Text files read and written line by line, and lists of strings.

#include <string>
#include <vector>

// Reads a file through the main storage and replaces the lines with its text
// split at every "\n" and every "\r": separators are not merged, so "\r\n"
// gives an empty line between its two characters and a text that ends in a
// line end gives an empty last line. A file that is missing or empty is
// logged and leaves the lines as they were; the result says whether the
// file was read.
bool ReadStringsFile(const char* pszFileName, std::vector<std::string>& lines);

// Whether the file system reports attributes for the path (file or folder).
bool FileExists(const char* pszPath);

// Reads a list file from disk (text mode) and appends, with
// FindExistingFiles, the items that name existing files; items may be given
// relative to the list's folder. Lines over 2,022 characters are logged and
// skipped. Returns whether the vector holds any file afterwards.
bool ReadFileList(std::vector<std::string>& files, const std::string& listPath);

// For each "\n"-separated item of the text that is not empty and does not
// start with "#", appends folder + item when that exists, else the item when
// it exists itself. Items are not trimmed. Returns !files.empty(), whether or
// not this call added anything.
bool FindExistingFiles(std::vector<std::string>& files, const std::string& folder, const std::string& text);

// Appends every line followed by "\n".
void JoinLines(const std::vector<std::string>& lines, std::string& text);

// Creates or truncates the file and writes every line and a line end in text
// mode. False (logged) when the file cannot be created or written.
bool WriteLines(const std::vector<std::string>& lines, const std::string& path);
