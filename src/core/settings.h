#pragma once
// The settings store in one include: the section text format, the program data file, the
// configuration file with SaveSettings, the stored-secret scrambler and the language table.
#include "core/config_file.h"
#include "core/language.h"
#include "core/program_data.h"
#include "core/scrambler.h"
#include "core/section_format.h"
