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

constexpr DWORD KF_FLAG_DEFAULT = 0;
/// The folder's default path, not the one the user has set (for Music: <home>/Music, whatever
/// user-dirs.dirs says).
constexpr DWORD KF_FLAG_DEFAULT_PATH = 0x00000400;

/// The path of known folder `id` on this host into `*path`, released with CoTaskMemFree, whether
/// or not the folder exists: Windows is /usr, ProgramFiles /opt, Profile the user's home (HOME,
/// else the account database's), Music the XDG music directory (XDG_MUSIC_DIR in user-dirs.dirs,
/// else <home>/Music). A path found on the host keeps a "\" as a byte of a name when it is
/// looked up as a folder. E_INVALIDARG for another id; HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
/// when the host has no such folder (no home). `flags` may hold KF_FLAG_DEFAULT_PATH; `token` is
/// accepted and ignored.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, void* token, PWSTR* path);
