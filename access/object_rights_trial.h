// The trial of one object's rights once it is open O_PATH: which rights are tried for each kind
// of object, in what order, and what a failed open gives them. One decision, for a path given and
// for each object of a scanned tree alike; only how a folder is read and listed is the caller's.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "access/host_calls.h"
#include "access/object_trials.h"
#include "access/permission_bits.h"
#include "access/trial.h"

namespace engine {

/// Why each right of an object is not to be tried: kNone where it is to be.
struct WhyNotTried {
  Note read = Note::kNone;
  Note list = Note::kNone;
  Note write = Note::kNone;
};

/// The rights of `wanted` to be tried, each other one not asked (kNotAsked).
WhyNotTried WhyNotTriedOf(Rights wanted);

/// The answers of one object's three rights.
struct RightsTried {
  Trial read, list, write;
};

/// `trial` for a right to be tried (`why_not` kNone); not tried, with `why_not`, otherwise.
inline Trial IfAsked(Note why_not, const Trial& trial) { return why_not == Note::kNone ? trial : NotTried(why_not); }

/// What an object that could not be opened, or whose status could not be read, with `error`,
/// gives its rights: each one to be tried has that failure's answer (FailedTrial), the others
/// are not tried. Throws ProcessShortage for a shortage.
RightsTried FailedRights(const WhyNotTried& why_not, int error);

/// The facts of each mount met, asked once per mount: they are the same for every object of a
/// mount (asking them of each object costs 6.4 % of a scan's CPU time on a tree of 200,000 files).
class MountTypes {
 public:
  /// The facts of the mount of statx's id `mount`, asked of `fd` (an object on it) the first
  /// time that mount is met; none when they cannot be told (then nothing is remembered, and a
  /// try that needs them asks them itself). Throws ProcessShortage.
  std::optional<MountFacts> Of(HostCalls& calls, int fd, std::uint64_t mount);
  /// The facts of the mount of id `mount` when it was met already; none otherwise.
  std::optional<MountFacts> Known(std::uint64_t mount) const;

 private:
  std::unordered_map<std::uint64_t, MountFacts> known_;
};

/// An object open O_PATH and reached, as the trial of its rights needs it.
struct OpenedObject {
  int fd = -1;  ///< the O_PATH descriptor
  Kind kind = Kind::kUnreached;
  const struct statx* status = nullptr;  ///< the statx already made of `fd`, if any: refusals' causes read it
  /// Where the kernel's /proc reopens the object: `self` relative to `self_directory` (its
  /// "/proc/self/fd/N" from AT_FDCWD, or "N" in a held /proc/self/fd); null without the
  /// kernel's /proc, and then no regular file is reopened.
  int self_directory = -1;
  const char* self = nullptr;
  /// The file system types kept per mount, and the object's mount (statx's id); none: the type
  /// is asked of `fd` where a try needs it.
  MountTypes* types = nullptr;
  std::uint64_t mount = 0;
  /// With `types`: the ids a regular file's refusals are foreseen by (RefusedAsForeseen), given
  /// where the access check was seen to answer; null: every right is tried by opening.
  const ProcessIds* ids = nullptr;
};

/// How the caller reads and lists a folder, which differs: a path given is listed by its path
/// for the entries it shows, while a scan reads the folder it holds once for both rights.
class FolderReading {
 public:
  /// The read and list rights of the folder, each as `why_not` asks, into `rights`, refusals
  /// with their causes.
  virtual void ReadAndList(const WhyNotTried& why_not, RightsTried& rights) = 0;

 protected:
  ~FolderReading() = default;
};

/// The write of the regular file `object`, as TryObjectRights tries it: refused without a try on
/// a mount known to be read-only (RefusedByReadOnlyMount) or as foreseen (RefusedAsForeseen),
/// else by TryWriteFile through /proc (kNoProc without it), a refusal with its cause (WithCause).
/// Throws ProcessShortage.
Trial TryFileWrite(HostCalls& calls, const OpenedObject& object);

/// Tries the rights of `object`, each as `why_not` asks (a right not to be tried is NotTried
/// with its note), each refusal with its cause (WithCause, from `object.fd`):
///  - a FIFO, a socket or a device is never opened: its read and write are decided by the access
///    check where it may decide them (TryWithoutOpening; the file system type asked once, when
///    either is tried); its list is unknown (kNotAFolder);
///  - a link (below a scanned tree's top) is not followed: nothing of it is tried (kLink);
///  - a regular file: its read by opening it anew, its write by TryWriteFile, both through
///    /proc, none without it (kNoProc), except a write on a mount known to be read-only, which is
///    refused without a try (RefusedByReadOnlyMount), and, with `object.ids`, a right refused as
///    foreseen (RefusedAsForeseen); its list is unknown (kNotAFolder);
///  - a folder: its read and list as `folder` reads them, then its write by TryWriteDirectory.
/// Rights are tried in the order read, list, write, except a folder's, whose reading decides.
/// Throws ProcessShortage.
RightsTried TryObjectRights(HostCalls& calls, const OpenedObject& object, const WhyNotTried& why_not,
                            FolderReading& folder);

}  // namespace engine
