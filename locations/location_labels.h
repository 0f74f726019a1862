// The labels of the seven well-known locations, in the dialogue's language: the dialogue's prompt
// names a location by its label, and a script mode's report gives the same label.
#pragma once

/// The Windows folder (%SystemRoot%, else /usr).
inline constexpr wchar_t SystemRootLabel[] = L"SystemRoot";
/// The program files folder (%ProgramFiles%, else /opt).
inline constexpr wchar_t ProgramFilesLabel[] = L"ProgramFiles";
/// This process's application container folder.
inline constexpr wchar_t AppContainerLabel[] = L"アプリケーションフォルダ";
/// The temporary folder (%TEMP%, else $TMPDIR or /tmp).
inline constexpr wchar_t TempLabel[] = L"Tempフォルダ";
/// The music library's folder.
inline constexpr wchar_t MusicLabel[] = L"ミュージックフォルダ";
/// The top of the system drive (%SystemDrive%, else the root directory).
inline constexpr wchar_t SystemDriveLabel[] = L"システムドライブ直下";
/// The user's profile folder (%USERPROFILE%, else $HOME).
inline constexpr wchar_t ProfileLabel[] = L"ユーザーフォルダ";
