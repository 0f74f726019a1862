// A location's path text and where it came from.
#pragma once

#include <string>

#include "platform/base_types.h"

/// Where a location's path text came from.
enum class PathSource {
  kEnvironment,    // the Windows-named variable (`origin` names it)
  kNativeDefault,  // the host's own folder for the role, the variable being absent (`origin`: the role)
  kProfileLookup,  // the folder of the app-container profile (`origin`: the profile)
  kUserSetting,    // a known folder where the user has set it (`origin`: the folder)
  kCommandLine,    // a path given on the command line
};

/// A location's path text, exactly as it was found (not yet normalised), and its source.
struct LocationPath {
  std::wstring text{};
  PathSource source = PathSource::kEnvironment;
  std::wstring origin{};
  /// For a native default that the host took from a variable of its own (TMPDIR, HOME): that
  /// variable's name; empty otherwise.
  std::wstring hostVariable{};
  /// Why there is no text, when the source could give none (S_OK otherwise).
  HRESULT failure = S_OK;
};

/// The host's own folder for a role, used when the Windows-named variable is absent.
enum class NativeFolder {
  kWindows,       // the installed operating system
  kProgramFiles,  // add-on application packages
  kTemp,          // the temporary folder
  kProfile,       // the user's own folder
};

/// The value of `variable` when it is set and not empty, exactly as the environment holds it
/// (a value that is set but unusable stays, and is reported as not obtained); when it is absent
/// or empty, the path of the host's own folder for `native`, as the host found it. Empty text,
/// with the platform's code for why in `failure`, when neither exists.
LocationPath ReadLocationPath(const wchar_t* variable, NativeFolder native);

/// The path of the user's Music folder as the platform finds it, from the user's own setting
/// (PathSource::kUserSetting) or the default (kNativeDefault), reading the user's settings once.
/// Empty text, with the platform's code for why in `failure`, when it finds none.
LocationPath ReadMusicFolderPath();
