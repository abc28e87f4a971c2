// The "Didn't copy" list: every failed row of the ledger with its full reason, as the failures
// window shows it, and the warning the reset confirmation gives. Pure; main thread (translations
// and the default locale).
#pragma once

#include "ui/ScreenFacts.h"

#include <QString>
#include <vector>

namespace harbory {

struct FailureRowView {
    QString filename;
    // The whole reason the ledger recorded, never shortened.
    QString reason;
    // When the item was taken and when it was last tried.
    QString detail;
};

struct FailureList {
    QString title;
    // "2 items didn't copy. …", or that nothing failed.
    QString summary;
    std::vector<FailureRowView> rows;
};

namespace FailureListPresenter {

FailureList present(const ScreenFacts& facts);

// What "Reset progress…" removes, said before it does.
QString resetWarning(const ScreenFacts& facts);

} // namespace FailureListPresenter
} // namespace harbory
