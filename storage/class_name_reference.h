// Constant runtime class names as string references.
#pragma once

#include <cstddef>

#include "platform/runtime_string.h"

/// A string reference (no copy) over a constant class name, valid while this object lives.
/// When the reference cannot be made, raises the non-continuable platform exception carrying the
/// result, which ends the process.
class ClassNameReference {
 public:
  template <std::size_t N>
  explicit ClassNameReference(const wchar_t (&name)[N]) : ClassNameReference(name, N - 1) {}
  ClassNameReference(const ClassNameReference&) = delete;
  ClassNameReference& operator=(const ClassNameReference&) = delete;

  HSTRING Get() const { return string_; }

 private:
  ClassNameReference(const wchar_t* name, UINT32 length);
  HSTRING_HEADER header_;
  HSTRING string_ = nullptr;
};
