/*
 * Translates a status line's pattern first and substitutes its values afterwards, so a translation
 * may reorder the placeholders.
 */
#include "ui/StatusText.h"

#include "ui/DisplayFormat.h"

#include <QCoreApplication>
#include <QStringList>

namespace harbory::StatusText {

QString translated(const StatusLine& line) {
    if (line.empty()) {
        return {};
    }
    QString text = QCoreApplication::translate("Harbory", line.pattern.c_str());
    QStringList values;
    for (const StatusLine::Value& value : line.values) {
        values.append(std::holds_alternative<long long>(value)
                          ? DisplayFormat::grouped(std::get<long long>(value))
                          : QString::fromStdString(std::get<std::string>(value)));
    }
    // In one pass, so a name holding "%2" stays as it is (chained QString::arg calls would
    // fill it).
    QString result;
    // Places count from 1 and take a single digit: with two values, "%2" inserts values[1], while
    // "%0", "%3" and a "%" at the end of the text are copied unchanged. An inserted value goes to
    // result and is not scanned again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int place = text.at(i + 1).digitValue();
            if (place >= 1 && place <= values.size()) {
                result += values.at(place - 1);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace harbory::StatusText
