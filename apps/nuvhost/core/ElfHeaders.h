#pragma once

#include <string>

namespace nuvhost {

// What the headers of a shared object say about whether it can be loaded at all. The dynamic
// loader maps segments without looking at the file's size, so a truncated library is met as
// SIGBUS on its first page past the end, with nothing said; its headers, read before, tell.
class ElfHeaders {
 public:
  enum class Verdict {
    Sound,       // every part the headers name lies within the file
    Damaged,     // not an ELF file, or cut short (why says where)
    Foreign,     // an ELF file of another class or byte order than this process
    Unreadable,  // the file cannot be read (why is the system's reason)
  };
  struct Check {
    Verdict verdict = Verdict::Sound;
    std::string why;  // empty when Sound: "truncated: segment 3 of 4 ends at byte ..."
  };

  // Reads the ELF header, the program headers and the section header table's place of `path`
  // (with pread: nothing is mapped that a short file could fault on).
  static Check Of(const std::string& path);
};

}  // namespace nuvhost
