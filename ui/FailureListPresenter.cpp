/*
 * Builds the failures window's contents from the failed ledger rows in the given facts, one shown
 * row for each and in the same order. Missing names, reasons and dates are replaced or left out,
 * so an incomplete row still appears. The reset warning is a separate text that uses only the
 * destination path.
 */
#include "ui/FailureListPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/Texts.h"

#include <QStringList>

namespace harbory::FailureListPresenter {

FailureList present(const ScreenFacts& facts) {
    FailureList view;
    view.title = Texts::tr("Didn't copy");
    // The rows are the count: both come from the same read of the ledger.
    const auto count = static_cast<long long>(facts.failedRows.size());
    view.summary =
        count == 0 ? Texts::tr("Everything that was tried was copied.")
                   : DisplayFormat::counted(
                         count,
                         QT_TRANSLATE_N_NOOP("Harbory",
                                             "%Ln item didn't copy. The next sync tries it again."),
                         QT_TRANSLATE_N_NOOP(
                             "Harbory", "%Ln items didn't copy. The next sync tries them again."));
    view.rows.reserve(facts.failedRows.size());
    for (const LedgerRow& row : facts.failedRows) {
        FailureRowView shown;
        // A row without a filename shows its id, so it can still be told apart.
        shown.filename = QString::fromStdString(row.filename.empty() ? row.id : row.filename);
        // An absent reason and an empty one are treated alike.
        shown.reason = row.error && !row.error->empty() ? QString::fromStdString(*row.error)
                                                        : Texts::tr("No reason was recorded.");
        // Only the known dates are joined, so no stray separator appears. With both, the detail
        // reads "Taken 2024-03-05 · tried 2024-03-09 14:03:59"; with neither, it is empty.
        QStringList parts;
        if (row.creationDate) {
            parts.append(Texts::tr("Taken %1").arg(DisplayFormat::calendarDate(*row.creationDate)));
        }
        if (row.syncedAt) {
            parts.append(Texts::tr("tried %1 %2")
                             .arg(DisplayFormat::calendarDate(*row.syncedAt),
                                  DisplayFormat::timeOfDay(*row.syncedAt)));
        }
        shown.detail = parts.join(QStringLiteral(" · "));
        view.rows.push_back(std::move(shown));
    }
    return view;
}

QString resetWarning(const ScreenFacts& facts) {
    // Without a destination path the sentence names it in general words instead of leaving a gap.
    const QString where = facts.destinationPath ? QString::fromStdString(*facts.destinationPath)
                                                : Texts::tr("the destination");
    return Texts::tr(
               "This deletes Harbory's record of what was copied to %1, including the list of "
               "items that didn't copy. The photos already in the archive stay where they are. "
               "The next sync checks your whole library again.")
        .arg(where);
}

} // namespace harbory::FailureListPresenter
