// The link from a library object (an asset, a resource, an album) back to the adapter that made
// it: an opaque handle to the adapter's own record of the object (where its bytes are, which
// resources an asset has, what renders its edit). The engine and the controller only carry
// handles. The adapter reads its record back through the HandleIssuer that issued the handle,
// and any other issuer finds nothing in it, so an object that another library made, or that
// the engine or a test built itself (its handle is empty), is refused by an adapter rather than
// taken for one of its own.
//
// Immutable once issued; any thread may copy a handle and look it up.
#pragma once

#include <memory>
#include <utility>

namespace harbory {

template <class Record> class HandleIssuer;

class LibraryHandle {
public:
    // Issued by nobody: every adapter refuses it.
    LibraryHandle() = default;

    bool empty() const { return issuer_ == nullptr; }

private:
    template <class Record> friend class HandleIssuer;

    LibraryHandle(const void* issuer, std::shared_ptr<const void> record)
        : issuer_(issuer), record_(std::move(record)) {}

    const void* issuer_ = nullptr;
    // Keeps the record alive as long as the object carrying the handle.
    std::shared_ptr<const void> record_;
};

// Issues handles to records of one type and finds them again. Each adapter keeps one issuer per
// kind of record for the life of the program (a constant at namespace scope): the issuer's
// address is what tells its handles from all others.
template <class Record> class HandleIssuer {
public:
    constexpr HandleIssuer() = default;
    HandleIssuer(const HandleIssuer&) = delete;
    HandleIssuer& operator=(const HandleIssuer&) = delete;

    LibraryHandle issue(std::shared_ptr<const Record> record) const {
        return LibraryHandle(this, std::move(record));
    }

    // The record behind `handle` when this issuer issued it; null for any other handle.
    const Record* find(const LibraryHandle& handle) const {
        return handle.issuer_ == this ? static_cast<const Record*>(handle.record_.get()) : nullptr;
    }
};

} // namespace harbory
