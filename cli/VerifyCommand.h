// `harbory-cli verify`: checks an archive against its ledger, prints the findings and a
// progress line, writes them to a CSV or JSON-lines file on request, and, only when asked,
// records missing digests or marks damaged assets for copying again (both under the archive's
// writer lock). Runs on the calling thread.
#pragma once

#include "cli/CommandLine.h"

#include <functional>
#include <iosfwd>

namespace harbory::cli {

// Installs (or, with an empty function, removes) what a Ctrl-C does while the check runs.
using StopActionSetter = std::function<void(std::function<void()>)>;

// The exit status: ended when the archive is intact, notIntact when anything was found,
// stopped when cancelled. Throws std::runtime_error with a one-line message when the check
// cannot start (no ledger, an output inside the archive, another writer holding the archive).
int runVerify(const VerifyCommand& command, std::ostream& out, std::ostream& err, bool interactive,
              const StopActionSetter& setStopAction);

} // namespace harbory::cli
