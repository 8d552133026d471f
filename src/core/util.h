#pragma once
// The small helpers every subsystem calls: texts, paths, files, folders, dates.
// Each does one plain thing and hides the system's errors behind a neutral result
// (an empty text, 0, false), so callers need no error handling of their own.
// EnsureDirectory is the one that asks the user.
#include "core/mail_date.h"
#include "core/program_clock.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
