// Byte copies between files for the photo-library adapters: the kernel's in-kernel copy where
// the file systems support it, plain reads and writes otherwise. A copy never ends quietly with
// fewer bytes than asked for: a source that ends early is an error.
//
// Errors keep their side: reading the source fails in ErrorDomain::library (one asset's
// trouble), writing the target fails as a POSIX error with its errno (so disk-full and
// vanished-destination errors classify). Safe on any thread; each call uses only its own files.
#pragma once

#include "core/ContentHash.h"
#include "engine/photos/UniqueFd.h"
#include "engine/photos/VideoExportSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace harbory::FileCopy {

// Opens `source` for reading without waiting (a FIFO or device never blocks the open); it must
// be a regular file. Throws a library error naming `what` when it is missing, unreadable or not
// a regular file. `what` is the noun phrase users know the
// file by, without an article: `file /a/b.jpg`, `resource file "b.jpg" of asset "X"`.
UniqueFd openSource(const std::filesystem::path& source, const std::string& what);

// Opens `relative` (plain names) beneath `folder` without following any symbolic link on the
// way, so that the file opened lies inside `folder` whatever was swapped in since it was
// listed; it must be a regular file. Throws a library error naming `what` otherwise.
UniqueFd openSourceBeneath(const std::filesystem::path& folder,
                           const std::filesystem::path& relative, const std::string& what);

// Throws a library error naming `what` unless the open file is a regular file.
void requireRegular(const UniqueFd& fd, const std::string& what);

// The size of an open source file; throws a library error naming `what` when it can't be read.
std::int64_t sourceSize(const UniqueFd& source, const std::string& what);

// Creates or truncates `target` for writing (mode 0644 before umask), never through a symbolic
// link at its name; POSIX error on failure.
UniqueFd createTarget(const std::filesystem::path& target);

// Copies exactly `length` bytes at `offset` of the source to the same offset of the target.
// Throws a library error naming `what` when the source fails or ends early, a POSIX error
// naming `targetPath` when the target fails. With `digest`, every byte written is also given to
// it, in file order when the calls cover the file from its start in order, and to `alsoSee` as
// well when given (a second digest of the same bytes); the bytes then pass through this process
// instead of being copied inside the kernel. With `keep`, they are read into keep[0, length)
// instead of a buffer of the copy's own, so the caller holds them afterwards.
void copyRange(const UniqueFd& source, const std::string& what, const UniqueFd& target,
               const std::filesystem::path& targetPath, std::int64_t offset, std::int64_t length,
               ContentHash* digest = nullptr,
               const std::function<void(const char* data, std::size_t size)>& alsoSee = {},
               char* keep = nullptr);

// Closes the target and checks that it holds exactly `expectedSize` bytes; POSIX error when the
// close fails, library error when the size differs.
void finishTarget(UniqueFd& target, const std::filesystem::path& targetPath,
                  std::int64_t expectedSize);

// Copies the whole of `source` into `target` (created or replaced), reporting fractions to
// `progress` (may be empty). Answers the number of bytes copied. Errors as described above.
std::int64_t copyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                      const ProgressHandler& progress = {});

} // namespace harbory::FileCopy
