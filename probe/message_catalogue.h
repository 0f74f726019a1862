// Every fixed text the dialogue shows, and the names of the locale it installs.
#pragma once

/// Format of the per-target prompt: %1% the label, %2% the folder's path (or PathFailureMarker).
inline constexpr wchar_t PromptFormat[] = L"%1%(%2%)を取得します。\nEnter押下で実行";
/// Shown in the prompt in place of a path that was not obtained.
inline constexpr wchar_t PathFailureMarker[] = L"PATH取得失敗";
/// Written after the wait when the target's folder was not obtained.
inline constexpr wchar_t TargetFailureLine[] = L"取得に失敗しました";
/// First closing line.
inline constexpr wchar_t AllDoneLine[] = L"すべての処理が終了しました";
/// Second closing line.
inline constexpr wchar_t PressEnterToEndLine[] = L"Enter押下で終了します";

/// The Japanese locale installed at start. Its multibyte encoding is UTF-8, which is what
/// terminals speak.
inline constexpr char JapaneseLocaleName[] = "ja_JP.UTF-8";
/// Installed instead when the C library has no Japanese locale: the texts still reach the
/// console as UTF-8, since they need nothing of the locale but its encoding.
inline constexpr char FallbackLocaleName[] = "C.UTF-8";
