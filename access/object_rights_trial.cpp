#include "access/object_rights_trial.h"

#include <fcntl.h>

#include "access/object_trials.h"
#include "access/refusal_cause.h"

namespace engine {
namespace {

// The answer of `try_it()`, called only for a right to be tried; not tried otherwise.
template <class Try>
Trial IfAskedTry(Note why_not, Try&& try_it) {
  return why_not == Note::kNone ? try_it() : NotTried(why_not);
}

// `trial` of the right `asked` with the cause of its refusal, told from the object.
Trial Caused(HostCalls& calls, const OpenedObject& object, Asked asked, const Trial& trial) {
  return WithCause(calls, object.fd, asked, trial, object.status);
}

// The file system type of the object's mount where the caller keeps one per mount; none when
// the try is to ask it itself.
std::optional<long> KeptType(HostCalls& calls, const OpenedObject& object) {
  if (!object.types) return std::nullopt;
  const std::optional<MountFacts> facts = object.types->Of(calls, object.fd, object.mount);
  if (!facts) return std::nullopt;
  return facts->type;
}

// Whether the object is on a mount the caller knows to be read-only.
bool OnReadOnlyMount(HostCalls& calls, const OpenedObject& object) {
  if (!object.types) return false;
  const std::optional<MountFacts> facts = object.types->Of(calls, object.fd, object.mount);
  return facts && facts->read_only;
}

// A link below a scanned tree's top: it is not followed, so nothing of it is tried.
void TryLink(const WhyNotTried& why_not, RightsTried& rights) {
  rights.read = IfAsked(why_not.read, NotTried(Note::kLink));
  rights.list = IfAsked(why_not.list, NotTried(Note::kLink));
  rights.write = IfAsked(why_not.write, NotTried(Note::kLink));
}

// A FIFO, a socket or a device, never opened: its read and write decided by the access check
// where it may decide them, on the file system type asked once.
void TryNeverOpened(HostCalls& calls, const OpenedObject& object, const WhyNotTried& why_not, RightsTried& rights) {
  rights.list = IfAsked(why_not.list, NotTried(Note::kNotAFolder));
  rights.read = NotTried(why_not.read);
  rights.write = NotTried(why_not.write);
  if (why_not.read != Note::kNone && why_not.write != Note::kNone) return;
  const long type = object.types ? KeptType(calls, object).value_or(-1L) : FileSystemType(calls, object.fd);
  const auto tried = [&](Asked asked) {
    return TryWithoutOpening(calls, object.fd, object.kind, asked, type, object.status);
  };
  rights.read = IfAskedTry(why_not.read, [&] { return tried(Asked::kRead); });
  rights.write = IfAskedTry(why_not.write, [&] { return tried(Asked::kWriteFile); });
}

// The refusal of the right `asked` of a regular file as foreseen (RefusedAsForeseen), where the
// caller gives the ids and keeps its mounts' facts, and the file could be reopened to try the
// right (through /proc); none otherwise.
std::optional<Trial> Foreseen(HostCalls& calls, const OpenedObject& object, Asked asked) {
  if (!object.ids || !object.status || !object.self) return std::nullopt;
  const std::optional<long> type = KeptType(calls, object);
  if (!type) return std::nullopt;
  return RefusedAsForeseen(calls, object.fd, *object.status, *object.ids, asked, *type);
}

// A regular file: read by opening it anew, written as TryWriteFile writes, both through /proc.
void TryFile(HostCalls& calls, const OpenedObject& object, const WhyNotTried& why_not, RightsTried& rights) {
  rights.list = IfAsked(why_not.list, NotTried(Note::kNotAFolder));
  rights.read = IfAskedTry(why_not.read, [&] {
    if (const std::optional<Trial> refused = Foreseen(calls, object, Asked::kRead)) return *refused;
    const bool proc = object.self != nullptr;
    return Caused(calls, object, Asked::kRead,
                  proc ? TryOpen(calls, object.self_directory, object.self, O_RDONLY) : NotTried(Note::kNoProc));
  });
  rights.write = IfAskedTry(why_not.write, [&] { return TryFileWrite(calls, object); });
}

// A folder: read and listed as the caller reads it, then written as an unnamed file in it.
void TryFolder(HostCalls& calls, const OpenedObject& object, const WhyNotTried& why_not, FolderReading& folder,
               RightsTried& rights) {
  folder.ReadAndList(why_not, rights);
  rights.write = IfAskedTry(why_not.write, [&] {
    return Caused(calls, object, Asked::kWriteFolder, TryWriteDirectory(calls, object.fd));
  });
}

}  // namespace

WhyNotTried WhyNotTriedOf(Rights wanted) {
  const auto why_not = [](bool asked) { return asked ? Note::kNone : Note::kNotAsked; };
  return {why_not(wanted.read), why_not(wanted.list), why_not(wanted.write)};
}

RightsTried FailedRights(const WhyNotTried& why_not, int error) {
  const Trial failed = FailedTrial(error);
  return {IfAsked(why_not.read, failed), IfAsked(why_not.list, failed), IfAsked(why_not.write, failed)};
}

std::optional<MountFacts> MountTypes::Of(HostCalls& calls, int fd, std::uint64_t mount) {
  if (const std::optional<MountFacts> known = Known(mount)) return known;
  const std::optional<MountFacts> facts = MountFactsOf(calls, fd);
  if (facts) known_.emplace(mount, *facts);
  return facts;
}

std::optional<MountFacts> MountTypes::Known(std::uint64_t mount) const {
  const auto known = known_.find(mount);
  if (known == known_.end()) return std::nullopt;
  return known->second;
}

Trial TryFileWrite(HostCalls& calls, const OpenedObject& object) {
  if (OnReadOnlyMount(calls, object)) return RefusedByReadOnlyMount();
  if (const std::optional<Trial> refused = Foreseen(calls, object, Asked::kWriteFile)) return *refused;
  if (!object.self) return Caused(calls, object, Asked::kWriteFile, NotTried(Note::kNoProc));
  const Trial written = TryWriteFile(calls, object.fd, object.self_directory, object.self, KeptType(calls, object));
  return Caused(calls, object, Asked::kWriteFile, written);
}

RightsTried TryObjectRights(HostCalls& calls, const OpenedObject& object, const WhyNotTried& why_not,
                            FolderReading& folder) {
  RightsTried rights;
  if (object.kind == Kind::kLink) {
    TryLink(why_not, rights);
  } else if (NeverOpened(object.kind) != Note::kNone) {
    TryNeverOpened(calls, object, why_not, rights);
  } else if (object.kind == Kind::kFile) {
    TryFile(calls, object, why_not, rights);
  } else {
    TryFolder(calls, object, why_not, folder, rights);
  }
  return rights;
}

}  // namespace engine
