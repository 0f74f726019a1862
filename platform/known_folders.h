// Known folders: where the host keeps the folders a program asks for by role.
#pragma once

#include "platform/base_types.h"

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

/// The installed operating system.
inline constexpr KNOWNFOLDERID FOLDERID_Windows{
    0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}};
/// Add-on application packages.
inline constexpr KNOWNFOLDERID FOLDERID_ProgramFiles{
    0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
/// The user's own folder.
inline constexpr KNOWNFOLDERID FOLDERID_Profile{
    0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
/// The user's Music folder.
inline constexpr KNOWNFOLDERID FOLDERID_Music{
    0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}};
/// The folder for temporary files.
inline constexpr KNOWNFOLDERID FOLDERID_Temp{
    0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};

/// How the host found a known folder's path.
enum KNOWN_FOLDER_SOURCE : DWORD {
  /// The host's own place for the role: a fixed path, or one made from the user's home.
  KF_SOURCE_HOST_DEFAULT = 0,
  /// An environment variable of the host's, whose name comes with the path.
  KF_SOURCE_ENVIRONMENT = 1,
  /// A place the user has set for the folder in the host's own settings.
  KF_SOURCE_USER_SETTING = 2,
};

/// The path of known folder `id` on this host, exactly as it was found (no separator added or
/// taken away), into `*path`, released with CoTaskMemFree, whether or not the folder exists; how
/// it was found into `*source`; and, for KF_SOURCE_ENVIRONMENT, the variable's name into
/// `*variable` (released with CoTaskMemFree; null for any other source). On this host: Windows is
/// /usr, ProgramFiles /opt, Temp TMPDIR when set and not empty (else /tmp), Profile the user's
/// home (HOME when set and not empty, else the account database's), Music XDG_MUSIC_DIR in
/// user-dirs.dirs (a user setting; the file is read once per call), else <home>/Music. A path
/// found on the host keeps a "\" as a byte of a name when this very text is looked up as a
/// folder. E_INVALIDARG for another id, E_POINTER for a null argument,
/// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when the host has no such folder (no usable home);
/// then `*path` and `*variable` are null.
HRESULT GetKnownFolderPathAndSource(REFKNOWNFOLDERID id, PWSTR* path, KNOWN_FOLDER_SOURCE* source, PWSTR* variable);
