// File-name mask matching, the way the run-time library's MatchesMask does
// it: "*" stands for any run of characters (also none), "?" for exactly
// one character, "[abc]" for one character of the set, "[a-z]" for one of
// a range and "[!abc]" for one character outside the set. Letter case is
// ignored (Unicode simple case mapping); the whole text must fit the mask.
//
// Matching is linear in memory and at most (text length x mask length)
// steps: a "*" never makes the matcher recurse or try exponentially many
// splits. A mask with an unclosed "[" matches nothing.
#pragma once

#include <string_view>

bool MatchesMask(std::u16string_view AText, std::u16string_view AMask);
