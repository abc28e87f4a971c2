// The controller's status line in the user's language: its pattern looked up in the
// translation (context "Harbory"), names and sentences put in as they are, counts grouped the
// locale's way. Main thread (the installed translators are process-wide).
#pragma once

#include "app/StatusLine.h"

#include <QString>

namespace harbory::StatusText {

QString translated(const StatusLine& line);

} // namespace harbory::StatusText
