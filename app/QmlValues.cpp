/*
 * Flattens the controller's records into string-keyed maps and its enumeration cases into strings,
 * so that QML can read them without knowing the C++ types. Each function builds a new value from
 * its argument and keeps no state. Absent optionals become invalid QVariants, and a preflight
 * map's "kind" tells which other keys it holds.
 */
#include "app/QmlValues.h"

#include <QStringList>

namespace harbory::QmlValues {

namespace {

QStringList strings(const std::vector<std::string>& values) {
    QStringList list;
    for (const auto& value : values) {
        list.append(QString::fromStdString(value));
    }
    return list;
}

// An invalid QVariant reaches QML as undefined, so a missing date stays distinct from 0.0, which
// is a real time (the start of 1970).
QVariant optionalDate(const std::optional<double>& seconds) {
    return seconds ? QVariant(*seconds) : QVariant();
}

} // namespace

QVariantMap toMap(const LibraryStats& stats) {
    // The qint64 casts settle which QVariant constructor is used: a plain long or size_t matches
    // none exactly and would be ambiguous. The two counts come from methods on the stats, not from
    // stored fields.
    return {{"totalAssets", qint64(stats.totalAssets)}, {"photoCount", qint64(stats.photoCount)},
            {"videoCount", qint64(stats.videoCount)},   {"albumCount", qint64(stats.albumCount)},
            {"totalBytes", qint64(stats.totalBytes)},   {"years", strings(stats.years)},
            {"months", strings(stats.months)},          {"yearCount", qint64(stats.yearCount())},
            {"monthCount", qint64(stats.monthCount())}};
}

QVariantMap toMap(const ActivityItem& item) {
    QVariantMap map{{"id", qint64(item.id)},
                    {"time", secondsSince1970(item.time)},
                    {"filename", QString::fromStdString(item.filename)},
                    {"relativePath", QString::fromStdString(item.relativePath)},
                    {"bytes", qint64(item.bytes)},
                    {"failed", item.failed}};
    // The optional fields are assigned even when empty, so these keys are present in every item's
    // map.
    map["date"] = item.date ? QVariant(secondsSince1970(*item.date)) : QVariant();
    map["note"] = item.note ? QVariant(QString::fromStdString(*item.note)) : QVariant();
    map["errorDetail"] =
        item.errorDetail ? QVariant(QString::fromStdString(*item.errorDetail)) : QVariant();
    return map;
}

QVariantMap toMap(const PreflightVariant& preflight) {
    // get returns a pointer that is null unless the variant holds that case, so at most one of
    // these branches runs.
    if (const auto* resume = preflight.get<PreflightVariant::Resume>()) {
        return {{"kind", "resume"},
                {"onDisk", qint64(resume->onDisk)},
                {"leftToSync", qint64(resume->leftToSync)},
                {"neededBytes", qint64(resume->neededBytes)},
                {"fractionDone", resume->fractionDone}};
    }
    if (const auto* incremental = preflight.get<PreflightVariant::Incremental>()) {
        return {{"kind", "incremental"},
                {"newCount", qint64(incremental->newCount)},
                {"neededBytes", qint64(incremental->neededBytes)},
                {"lastSynced", optionalDate(incremental->lastSynced)}};
    }
    if (const auto* upToDate = preflight.get<PreflightVariant::UpToDate>()) {
        return {{"kind", "upToDate"}, {"lastSynced", optionalDate(upToDate->lastSynced)}};
    }
    // Reached when none of the three cases above matched; there is no payload to pass on.
    return {{"kind", "firstRun"}};
}

QVariantMap toMap(const SpaceVerdict& verdict) {
    return {{"fits", verdict.fits},
            {"neededBytes", qint64(verdict.neededBytes)},
            {"freeBytes", qint64(verdict.freeBytes)},
            {"remainingBytes", qint64(verdict.remainingBytes)},
            {"shortfallBytes", qint64(verdict.shortfallBytes)}};
}

QVariantMap toMap(const CompletionSummary& summary) {
    // "unreadable" carries only the number of entries, not the entries themselves: three
    // unreadable ones give 3.
    return {{"downloaded", qint64(summary.downloaded)},
            {"onDiskBytes", qint64(summary.onDiskBytes)},
            {"failed", qint64(summary.failed)},
            {"destinationName", QString::fromStdString(summary.destinationName)},
            {"damaged", qint64(summary.damaged)},
            {"datedByFileTime", qint64(summary.datedByFileTime)},
            {"unreadable", qint64(summary.unreadable.size())}};
}

// With no default label, compilers can warn when a new state lacks a case. The return after the
// switch covers values outside the enumeration and falls back to no access.
QString name(AuthState state) {
    switch (state) {
    case AuthState::notDetermined:
        return "notDetermined";
    case AuthState::authorized:
        return "authorized";
    case AuthState::limited:
        return "limited";
    case AuthState::denied:
        return "denied";
    }
    return "denied";
}

// Built like the AuthState overload; a value outside the enumeration falls back to the first step.
QString name(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome:
        return "welcome";
    case OnboardingStep::grantPhotos:
        return "grantPhotos";
    case OnboardingStep::photosDenied:
        return "photosDenied";
    case OnboardingStep::limitedAccess:
        return "limitedAccess";
    case OnboardingStep::chooseFolder:
        return "chooseFolder";
    case OnboardingStep::ready:
        return "ready";
    }
    return "welcome";
}

} // namespace harbory::QmlValues
