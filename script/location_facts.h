// Everything the report says of one location, gathered in one trip down: the tries' answers, the
// listing, and every path, name and error as text checked for the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "access/host_calls.h"
#include "access/path_access.h"
#include "console/console_text.h"
#include "script/location_access.h"
#include "script/probed_location.h"

/// A host error as the report shows it: its name, and a message saying why.
struct ErrorTexts {
  std::optional<CheckedText> name;  ///< the error's name; none for no host error (or one unnamed)
  CheckedText message;
};

/// The texts of `error`: the message is `note` when there is one, else the error's description,
/// else that no host error is behind it; `more` follows it.
ErrorTexts ErrorTextsOf(int error, std::wstring_view note = {}, std::wstring_view more = {});

/// A why as the report shows it: the error's texts and the platform's 32-bit result code.
struct WhyTexts {
  ErrorTexts error;
  std::uint32_t result = 0;
};

/// The texts of `why`.
WhyTexts WhyTextsOf(const Why& why);

/// One right as the report shows it.
struct RightFacts {
  engine::Answer answer = engine::Answer::kUnknown;
  ErrorTexts error;              ///< when not allowed: the error met and why it was not allowed
  const char* cause = nullptr;   ///< when refused: the cause's name (CauseName); null for none
};

/// The report's view of one right's trial.
RightFacts RightFactsOf(const engine::Trial& trial);

/// The three rights as the report shows them.
struct AccessFacts {
  RightFacts read, list, write;
};

/// The report's view of the trials `read`, `list` and `write`.
AccessFacts AccessFactsOf(const engine::Trial& read, const engine::Trial& list, const engine::Trial& write);

/// Where a location's path text came from, its texts checked.
struct SourceFacts {
  LocationSource::Kind kind = LocationSource::Kind::kCommandLine;
  CheckedText origin;
  std::optional<CheckedText> variable;  ///< the host's own variable, when it took the path from one
};

/// Where access to an object not reached stops, and why (with that a backslash is part of a
/// name, for a given path holding one).
struct StopFacts {
  CheckedText path;
  ErrorTexts error;
};

/// One location as the report shows it. Its listing's entries stay as the engine read them (a
/// folder may hold many thousands): the writer shows each under `folder` as it goes.
struct LocationFacts {
  std::string_view id;
  CheckedText label;
  SourceFacts source;
  std::optional<CheckedText> path;        ///< none when no path was found
  std::optional<CheckedText> normalised;  ///< none when there is none
  std::string_view folder;                ///< the bytes its entries' paths start with
  engine::PathAccess access;              ///< what the tries found, as the engine says it
  std::optional<CheckedText> resolved;    ///< where the object is, when the kernel names it
  std::optional<StopFacts> stop;          ///< for an object not reached
  bool obtained = false;                  ///< whether it was obtained as a folder
  std::optional<WhyTexts> reason;         ///< when not obtained: why
  engine::FolderListing listing;          ///< when obtained: its entries
  std::optional<WhyTexts> listing_failure;  ///< when obtained and its entries could not be read whole
  AccessFacts rights;
};

/// Tries `location` for the rights `wanted` (TryLocation, listing it) and gathers everything
/// the report says of it. `location` must outlive the answer, which views its bytes.
LocationFacts GatherLocation(engine::HostCalls& calls, const ProbedLocation& location, engine::Rights wanted);
