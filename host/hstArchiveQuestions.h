#pragma once
// Questions a tool asks about a catalogue file beyond what the file manager answers: why it is
// not a readable archive, and under which name an entry is stored. Answered with the same ZIP
// reader the file manager uses (libzip, or the host's own reader on Windows).

#include <string>

// Why the archive at a system path cannot be read; empty when it can be.
std::string hstArchiveProblem(const std::string& systemPath);

// The stored file name (without directories) of the entry that a look-up of fileName finds, as
// the file manager finds it (file name only, without regard to case); empty when none.
std::string hstArchiveEntryName(const std::string& archiveSystemPath, const std::string& fileName);
