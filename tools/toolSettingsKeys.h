#pragma once
// The keys the engine reads from a theater's settings files and its terrain data file, by
// section, for the checks that find misspelt keys and season dates that are not dates.

#include <string>

#include "toolCheckReport.h"
#include "toolSettingsScan.h"

// Reports each key of a section the engine reads that the engine does not read, when it is a
// misspelling of one it reads ("DetialScale: did you mean DetailScale?"). Keys of the author's
// own that resemble none are left alone: the engine passes over them by design.
void toolCheckKeySpelling(toolCheckReport& report, const toolSettingsScan& scan);

// A season date as the engine reads it ("3/21", or a month alone): empty when the text is a
// date, else why it is not one.
std::string toolSeasonDateProblem(const std::u16string& text);
