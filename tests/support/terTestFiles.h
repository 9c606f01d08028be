#pragma once
// Files and texts for tests: settings files in the configuration format (Windows-1252 or
// UTF-16LE text with CR LF line ends), ZIP catalogue files, temporary directories, and the
// conversions between the module's UTF-16 and UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Lines joined by CR LF, as Windows-1252 bytes (the text is taken byte for byte).
std::string terAnsiText(const std::vector<std::string>& lines);
// Lines joined by CR LF, as UTF-16LE with its byte-order mark; the text is UTF-8.
std::string terUtf16Text(const std::vector<std::string>& lines);

// Writes bytes to a file, creating its directories.
void terWriteFile(const std::filesystem::path& path, const std::string& bytes);
// The bytes of a file; empty when it cannot be read.
std::string terReadFile(const std::filesystem::path& path);

// Writes a ZIP archive with the entries (name inside the archive, bytes), compressed unless
// stored is set; false when the archive could not be written.
bool terWriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 bool stored = false);

// Makes an archive written by terWriteZip claim another uncompressed size for one of its
// entries (in its central directory and its local header), as a damaged or hostile catalogue
// file does; false when the entry is not found.
bool terClaimZipEntrySize(const std::filesystem::path& path, const std::string& entry, uint32_t size);

// A path from UTF-8 text. (A path made from a narrow string takes it in the ANSI code page on
// Windows.)
std::filesystem::path terPath(const std::string& utf8);

// A new empty temporary directory; removed by the caller.
std::filesystem::path terMakeTemporaryDirectory(const std::string& prefix);

// Whether a directory without write permission refuses new files to this process: not when it
// runs as root, and not on Windows, where the permission bits are only the read-only attribute.
bool terPermissionBitsHold();

// A system path in the module's form ("C:\tmp\x").
std::u16string terModulePath(const std::filesystem::path& path);

// UTF-16 to UTF-8 and back; a null text gives "(null)".
std::string terNarrow(const char16_t* text);
std::string terNarrow(const std::u16string& text);
std::u16string terWide(const std::string& text);
