// Finding a Qt Quick item by object name for the window tests. Goes through the visual tree:
// items a Repeater made have no object parent, so QObject::findChild misses them. Main thread.
#pragma once

#include <QQuickItem>
#include <QString>

namespace harbory::test {

inline QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName) {
            return child;
        }
        if (QQuickItem* found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace harbory::test
