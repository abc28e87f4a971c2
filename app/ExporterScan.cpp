// Following the library's changes: a burst of changes is folded into one scan after the last.
#include "app/Exporter.h"

#include <QCoreApplication>

namespace harbory {

void Exporter::registerLibraryObserver() {
    if (libraryObserved_ || !library_.photoLibrary()) {
        return;
    }
    libraryObserved_ = true;
    // The library calls from a thread of its own; the decision happens on the main thread, and
    // only while the controller exists.
    library_.photoLibrary()->registerChangeObserver([self = QPointer<Exporter>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) {
                    self->libraryDidChange();
                }
            },
            Qt::QueuedConnection);
    });
}

void Exporter::libraryDidChange() {
    if (!library_.accessGranted()) {
        return;
    }
    // Restarting the wait folds a burst of changes into one scan after the last.
    libraryChangeDebounce_.start();
}

} // namespace harbory
