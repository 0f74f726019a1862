/*
 * Gives the verdict's why for an allowed right; a value outside the enum gets empty text.
 */
#include "words/verdict_words.h"

const wchar_t* AllowedWhy(Right right) {
  switch (right) {
    case Right::kRead: return L"it was read";
    case Right::kList: return L"it was listed";
    case Right::kWrite: return L"it could be written";
  }
  return L"";
}
