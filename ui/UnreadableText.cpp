/*
 * Builds the sentences and the list about unreadable library items from one vector of them.
 * beforeRun() and afterRun() differ only in wording: both hand their singular and plural patterns
 * to sentence(), which picks the form by the total and inserts the phrase from the public
 * counted(). lines() works separately and describes the items one by one.
 */
#include "ui/UnreadableText.h"

#include "ui/DisplayFormat.h"
#include "ui/Texts.h"

#include <algorithm>

namespace harbory::UnreadableText {

namespace {

long long folderCount(const std::vector<UnreadableItem>& items) {
    return std::count_if(items.begin(), items.end(),
                         [](const UnreadableItem& item) { return item.isFolder; });
}

// The sentence's verb agrees with everything it counts ("1 folder and 1 file ... were"): the
// language's plural form is chosen by the total.
QString sentence(const std::vector<UnreadableItem>& items, const char* singular,
                 const char* plural) {
    if (items.empty()) {
        return {};
    }
    // Two steps: the total chooses the pattern, then its "%1" receives the phrase. One folder and
    // one file make a total of 2, so the plural sentence is used although each part is singular.
    return DisplayFormat::counted(static_cast<long long>(items.size()), singular, plural)
        .arg(counted(items));
}

} // namespace

QString counted(const std::vector<UnreadableItem>& items) {
    const long long folders = folderCount(items);
    const long long files = static_cast<long long>(items.size()) - folders;
    const QString folderText =
        folders > 0 ? DisplayFormat::counted(folders, QT_TRANSLATE_N_NOOP("Harbory", "%Ln folder"),
                                             QT_TRANSLATE_N_NOOP("Harbory", "%Ln folders"))
                    : QString();
    const QString fileText =
        files > 0 ? DisplayFormat::counted(files, QT_TRANSLATE_N_NOOP("Harbory", "%Ln file"),
                                           QT_TRANSLATE_N_NOOP("Harbory", "%Ln files"))
                  : QString();
    // With at most one part filled, joining them returns that part alone, or an empty string for
    // no items, and leaves out the "and".
    if (folderText.isEmpty() || fileText.isEmpty()) {
        return folderText + fileText;
    }
    return Texts::tr("%1 and %2", "1 folder and 2 files").arg(folderText, fileText);
}

QString beforeRun(const std::vector<UnreadableItem>& items) {
    // QT_TRANSLATE_N_NOOP only marks the literals for the translation sources; they are still
    // untranslated when passed on.
    return sentence(
        items,
        QT_TRANSLATE_N_NOOP("Harbory", "%1 in your library can't be read, so it can't be synced."),
        QT_TRANSLATE_N_NOOP("Harbory",
                            "%1 in your library can't be read, so they can't be synced."));
}

QString afterRun(const std::vector<UnreadableItem>& items) {
    return sentence(
        items,
        QT_TRANSLATE_N_NOOP("Harbory", "%1 in your library couldn't be read and was not synced."),
        QT_TRANSLATE_N_NOOP("Harbory", "%1 in your library couldn't be read and were not synced."));
}

QStringList lines(const std::vector<UnreadableItem>& items, std::size_t limit) {
    QStringList lines;
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
        const UnreadableItem& item = items[i];
        QString path = QString::fromStdString(item.path);
        // A path that already ends in a slash does not get a second one.
        if (item.isFolder && !path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
        }
        lines.append(Texts::tr("%1: %2", "a path and why it can't be read")
                         .arg(path, QString::fromStdString(item.reason)));
    }
    // Five items with a limit of 2 give two lines and "… and 3 more"; a limit of 0 gives only that
    // last line. The check also keeps the unsigned subtraction from wrapping.
    if (items.size() > limit) {
        lines.append(
            Texts::tr("… and %1 more")
                .arg(DisplayFormat::grouped(static_cast<long long>(items.size() - limit))));
    }
    return lines;
}

} // namespace harbory::UnreadableText
