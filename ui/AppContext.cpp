/*
 * Holds the one context object that QML receives as its singleton. The constructor registers the
 * instance, and create hands that same instance to the engine, so it must exist before QML asks
 * for it.
 */
#include "ui/AppContext.h"

#include "app/Automation.h"
#include "app/Exporter.h"
#include "ui/ChooserBridge.h"
#include "ui/ScreenModel.h"

#include <QJSEngine>

namespace harbory {

namespace {

AppContext* current = nullptr;

} // namespace

AppContext::AppContext(Exporter* exporter, ScreenModel* screens, ChooserBridge* chooser,
                       bool runsLaunchCheck, QObject* parent)
    : QObject(parent), exporter_(exporter), screens_(screens), chooser_(chooser),
      automation_(new Automation(this)), runsLaunchCheck_(runsLaunchCheck) {
    current = this;
}

AppContext::~AppContext() {
    // A context built later may have taken the place, and that one must stay registered.
    if (current == this) {
        current = nullptr;
    }
}

AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    if (current) {
        // Without this the JavaScript engine could delete an object that C++ code owns.
        QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
    }
    return current;
}

QObject* AppContext::exporter() const {
    return exporter_.data();
}

QObject* AppContext::screens() const {
    return screens_.data();
}

QObject* AppContext::chooser() const {
    return chooser_.data();
}

QObject* AppContext::automation() const {
    return automation_;
}

} // namespace harbory
