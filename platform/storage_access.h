// What this process can do with the object at a path, found out by trying it, never by asking
// for permission bits: a security module (Landlock, for one) refuses only the real request.
#pragma once

#include "platform/base_types.h"

/// What the object at a path is, links followed.
enum class StorageItemKind : INT32 {
  kUnreached,  ///< the path could not be opened: missing, a broken or looping link, no search right
  kDirectory,
  kFile,  ///< a regular file
  kFifo,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
};

/// The answer of one try.
enum class AccessAnswer : INT32 {
  kAllowed,
  kDenied,   ///< refused: no permission, a policy, or a read-only file system
  kUnknown,  ///< it could not be told, or not without an effect on the object or another process
};

/// One right as it was tried.
struct STORAGE_ACCESS_TRIAL {
  AccessAnswer answer;
  /// The host error the try met, for GetHostErrorText; S_OK when it met none (always so for
  /// kAllowed, never so for kDenied).
  HRESULT error;
  /// Why the answer is kUnknown when that is not the error alone: a text of the layer's, valid
  /// for the life of the process; null otherwise.
  PCWSTR note;
};

/// What TryStorageItemAccess found.
struct STORAGE_ITEM_ACCESS {
  StorageItemKind kind;
  /// Where the object is, as the host names the open object (a link's target, not the link);
  /// null when it was not reached, when the host cannot name it, or when it has no name left
  /// (removed while open). Released with LocalFree.
  PWSTR resolved;
  /// When the object was not reached: the path where access stops, released with LocalFree, and
  /// the host error met there. The path is the segment that failed to open when it is a link,
  /// whatever the error; else the last folder that opened when that folder could not be searched
  /// (or was not a folder); else the segment that failed. Null, with S_OK, when every segment opened.
  PWSTR stopsAt;
  HRESULT stopError;
  /// Opening the object for reading, for a directory or a regular file, anew through the open
  /// object itself (/proc/self/fd); without /proc, a directory by its path again (as a directory
  /// only, and the same one), a regular file not at all (kUnknown with a note). Every other kind
  /// is kUnknown with S_OK and a note (it is never opened).
  STORAGE_ACCESS_TRIAL read;
  /// Writing: for a directory, making an unnamed file in it and dropping it at once (no name
  /// appears, the folder's entries and modification time stay); for a regular file, opening it
  /// for writing, neither creating nor truncating, and closing it without writing. A file on a
  /// file system where that open copies or hands over the file (overlayfs, FUSE) is not tried;
  /// nor is any other kind.
  STORAGE_ACCESS_TRIAL write;
};

/// Tries what this process can do with the object at `path`, read as a folder lookup reads it
/// (absolute; links followed), and fills `*access`: its kind, its resolved path, where access
/// stops when it is not reached, and its read and write rights. An object not reached has each
/// right as the failed open answered it (kDenied for a folder that cannot be searched). A path
/// the lookup refuses is not reached, with E_INVALIDARG. Every descriptor it opens is closed
/// before it returns, at most two at a time. A shortage of the process (memory, descriptors)
/// ends it, as for a lookup. E_POINTER for a null `access`; S_OK otherwise. Release with
/// FreeStorageItemAccess.
HRESULT TryStorageItemAccess(PCWSTR path, STORAGE_ITEM_ACCESS* access);

/// Releases the texts of `*access` and sets them to null.
void FreeStorageItemAccess(STORAGE_ITEM_ACCESS* access);

/// The answer a result of the storage services gives about a right: kAllowed for success,
/// kDenied for a refusal (no permission, a policy, a read-only file system), kUnknown for any
/// other failure; its error is `result` when it failed. For a listing or a lookup that already
/// tried the right.
STORAGE_ACCESS_TRIAL AccessTrialFromResult(HRESULT result);
