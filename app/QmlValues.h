// The controller's records as values QML can read: maps with the records' field names, lists of
// them, and the names of enumeration cases. Pure; any thread.
#pragma once

#include "app/CompletionSummary.h"
#include "core/AuthState.h"
#include "core/LibraryStats.h"
#include "core/OnboardingStep.h"
#include "core/PreflightVariant.h"
#include "core/SpaceVerdict.h"
#include "engine/ActivityItem.h"

#include <QString>
#include <QVariantMap>

namespace harbory::QmlValues {

QVariantMap toMap(const LibraryStats& stats);
QVariantMap toMap(const ActivityItem& item);
// {"kind": "resume" | "incremental" | "upToDate" | "firstRun", plus the case's payload}
QVariantMap toMap(const PreflightVariant& preflight);
QVariantMap toMap(const SpaceVerdict& verdict);
QVariantMap toMap(const CompletionSummary& summary);

QString name(AuthState state);
QString name(OnboardingStep step);

} // namespace harbory::QmlValues
