// What the two converting demo hosts share (qelconvert on the Linux back
// end, fmxconvert on the macOS one): names as the system gives them, the
// format of an output, and the texts they print. Each line they print
// starts with the tool's name; names in them are the bytes the user gave.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class TStringList;

namespace convert {

// Readies the process's heap for one conversion; called first in main.
// A conversion holds the whole document in memory (tens of thousands of
// small objects) and writes its outputs through large buffers. Taken 4 KiB
// at a time, every first touch of new heap is a page fault: at 300 pages a
// quarter of a load plus save, and the buffer of each page picture, given
// back and mapped again page after page, is faulted in anew each time. So
// the heap is grown once by a reserve (address space only: nothing is
// touched), advised to take transparent huge pages where the system allows
// it, and kept; buffers up to 32 MiB come from it too. A heap the process
// does not manage itself (a sanitizer's) is left alone.
void PrepareHeap();

// The tool's name, first on every line printed ("qelconvert").
void SetToolName(const char* AName);

// A command-line argument as a name of the library: its bytes kept as they
// are (a name that is no UTF-8 stays the name the system knows).
std::u16string Name(const std::string& AArg);

// The extension of APath in lower case, with its dot ("" when none).
std::string LowerExt(const std::string& APath);

// The format an output is written in: its extension when it is one of
// AWritable; a name without extension that is a character device or a
// FIFO (/dev/stdout, a pipe) takes plain text (".txt"); "" otherwise.
std::string OutputExt(const std::string& APath, const std::vector<std::string>& AWritable);

// Whether APath is a regular file (links followed): what can be read more
// than once, as a page whose pictures lie beside it.
bool IsRegularFile(const std::string& APath);

// The texts printed, on standard error. Each answers the exit status it
// goes with: 2 for a format the tool does not write or read, 1 for a
// conversion that failed (the library's message: the file and the cause).
int UnsupportedOutput(const std::string& APath, const std::string& AExt, const char* AKnown);
int UnsupportedInput(const std::string& APath, const std::exception& AWhy);
int Failed(const std::exception& AWhy);
// The collector's texts from the AFrom-th on (0-based) as warnings, the
// first 20 and the count of the rest; answers how many it holds now.
int32_t PrintWarnings(const TStringList& ATexts, int32_t AFrom);

}  // namespace convert
