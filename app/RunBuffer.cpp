/*
 * Gathers event data between two flushes and tells when the next one is due.
 */
#include "app/RunBuffer.h"

namespace harbory {

void RunBuffer::take(const ExportEvents::Advanced& advanced) {
    // These two are replaced by the event's latest values, while failures are added up item by
    // item.
    pendingSynced = advanced.syncedCount;
    pendingCopied = advanced.copiedBytes;
    if (advanced.item) {
        if (advanced.item->failed) {
            pendingFailed += 1;
            pendingFailedBytes += advanced.item->bytes;
        }
        pendingItems.push_front(*advanced.item);
    }
}

bool RunBuffer::isDue(Timestamp now) const {
    return !lastFlush || now - *lastFlush >= flushInterval;
}

} // namespace harbory
