// Storage classes: folders, files, their paths, and the statics that find folders.
#pragma once

#include "platform/base_types.h"
#include "platform/foundation.h"
#include "platform/runtime_string.h"

/// Class names under which the runtime registers the storage statics.
inline constexpr wchar_t RuntimeClass_StorageFolder[] = L"Windows.Storage.StorageFolder";
inline constexpr wchar_t RuntimeClass_KnownFolders[] = L"Windows.Storage.KnownFolders";

/// Anything in the file system that has a path.
struct IStorageItem : IUnknown {
  static constexpr IID iid{0x4207a996, 0xca2f, 0x42f7, {0xbd, 0xe8, 0x8b, 0x10, 0x45, 0x7a, 0x7f, 0x30}};
  /// The item's full path as a new string handle that the caller deletes (null when empty).
  virtual HRESULT get_Path(HSTRING* path) = 0;
};

/// A file (any entry of a folder that is not a folder).
struct IStorageFile : IUnknown {
  static constexpr IID iid{0xfa3f6186, 0x4214, 0x428c, {0xa6, 0x4c, 0x14, 0xc9, 0xac, 0x73, 0x15, 0xea}};
};

struct IStorageFolder;

/// A folder: lists its direct entries.
struct IStorageFolder : IUnknown {
  static constexpr IID iid{0x72d1cb78, 0xb3ef, 0x4f75, {0xa8, 0x0b, 0x6f, 0xd9, 0xda, 0xe2, 0x94, 0x4b}};
  /// Lists the direct subfolders (directories after following links), sorted by name bytes.
  /// The listing ends in Error when the folder can no longer be read.
  virtual HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) = 0;
  /// Lists the direct files (every entry that is not a subfolder), sorted by name bytes.
  virtual HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) = 0;
};

/// Statics of the StorageFolder class.
struct IStorageFolderStatics : IUnknown {
  static constexpr IID iid{0x08f327ff, 0x85d5, 0x48b9, {0xae, 0xe9, 0x28, 0x51, 0x1e, 0x33, 0x9f, 0x9f}};
  /// Looks up the folder at an absolute path ("/" and "\" both separate; lexically normalised;
  /// links followed). Ends in Error with an HRESULT saying why when the path is not absolute
  /// (E_INVALIDARG) or names no directory this process can open for reading.
  virtual HRESULT GetFolderFromPathAsync(HSTRING path, IAsyncOperation<IStorageFolder*>** operation) = 0;
};

/// Statics of the StorageFolder class for a path given to the program on this host, which names
/// what the kernel would open: a relative path from the working folder itself (never joined to
/// its name), "\" a byte of a name, ".." left to the kernel (after a link it leaves the link's
/// target), a trailing "/" asking for a folder.
struct IStorageFolderGivenPathStatics : IUnknown {
  static constexpr IID iid{0x3c1e7d52, 0x9b40, 0x4f8e, {0x86, 0x2a, 0x51, 0xd3, 0x0e, 0x7c, 0xa4, 0x19}};
  /// Looks up the folder at `path`, read as above and opened as given, links followed. Its own
  /// path (get_Path) is the form the path is shown in, never opened: repeated "/" and "."
  /// segments dropped, "..", "\" and a trailing "/" kept, the working folder's path put before
  /// a relative one. Ends in Error with an HRESULT saying why when `path` holds a zero unit or
  /// text no host name can carry (E_INVALIDARG), or names no directory this process can open
  /// for reading.
  virtual HRESULT GetFolderFromGivenPathAsync(HSTRING path, IAsyncOperation<IStorageFolder*>** operation) = 0;
};

/// Statics of the KnownFolders class.
struct IKnownFoldersStatics : IUnknown {
  static constexpr IID iid{0x5a2a7520, 0x4802, 0x452d, {0x9a, 0xd9, 0x43, 0x51, 0xad, 0xa7, 0xec, 0x35}};
  /// The user's Music folder, at once; a failure code and a null `*folder` when it does not
  /// exist or cannot be opened.
  virtual HRESULT get_MusicLibrary(IStorageFolder** folder) = 0;
};
