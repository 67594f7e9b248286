#include "core/ElfHeaders.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nuvhost {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);

constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER == __LITTLE_ENDIAN
constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif

const char* ClassWords(unsigned char elfClass) {
  return elfClass == ELFCLASS64 ? "64-bit" : "32-bit";
}

const char* DataWords(unsigned char data) {
  return data == ELFDATA2LSB ? "little-endian" : "big-endian";
}

// Whether bytes [offset, offset + length) lie within a file of `size` bytes; `end` is where
// they end, for the message (the largest value when that overflows).
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size, std::uint64_t* end) {
  const bool overflows = length > UINT64_MAX - offset;
  *end = overflows ? UINT64_MAX : offset + length;
  return !overflows && *end <= size;
}

// Reads exactly `length` bytes at `offset`: false with errno on an error or a short read.
bool ReadAt(int fd, void* into, std::size_t length, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (length > 0) {
    const ssize_t got = ::pread(fd, bytes, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    bytes += got;
    length -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

ElfHeaders::Check Damaged(std::string why) {
  return {ElfHeaders::Verdict::Damaged, std::move(why)};
}

// `part` says what ends, with its verb: "the program headers end".
ElfHeaders::Check Truncated(const std::string& part, std::uint64_t end, std::uint64_t size) {
  return Damaged("truncated: " + part + " at byte " + std::to_string(end) + ", the file at byte " +
                 std::to_string(size));
}

ElfHeaders::Check Unreadable(int error) {
  return {ElfHeaders::Verdict::Unreadable, std::strerror(error)};
}

ElfHeaders::Check CheckOpen(int fd, std::uint64_t size) {
  Header header{};
  const std::size_t first = size < sizeof header ? static_cast<std::size_t>(size) : sizeof header;
  if (!ReadAt(fd, &header, first, 0)) return Unreadable(errno);
  if (first < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return Damaged("not an ELF file");
  if (first <= EI_DATA) return Truncated("the ELF header ends", sizeof header, size);
  const unsigned char elfClass = header.e_ident[EI_CLASS];
  const unsigned char data = header.e_ident[EI_DATA];
  if (elfClass != ELFCLASS32 && elfClass != ELFCLASS64)
    return Damaged("unknown ELF class " + std::to_string(elfClass));
  if (data != ELFDATA2LSB && data != ELFDATA2MSB)
    return Damaged("unknown ELF byte order " + std::to_string(data));
  if (elfClass != kNativeClass)
    return {ElfHeaders::Verdict::Foreign, std::string("a ") + ClassWords(elfClass) +
                                              " ELF file, and this host is " +
                                              ClassWords(kNativeClass)};
  if (data != kNativeData)
    return {ElfHeaders::Verdict::Foreign, std::string("a ") + DataWords(data) +
                                              " ELF file, and this host is " +
                                              DataWords(kNativeData)};
  if (first < sizeof header) return Truncated("the ELF header ends", sizeof header, size);

  // The parts in the order the loader reads them: the program headers, the segments they map,
  // then (only for a debugger or a tool) the section headers. With more program headers or
  // sections than the header's fields hold, their counts are in section 0's info and size.
  std::uint64_t programs = header.e_phnum;
  std::uint64_t sections = header.e_shnum;
  std::uint64_t end = 0;
  if (header.e_shoff != 0 && header.e_shentsize != sizeof(SectionHeader))
    return Damaged("section headers of " + std::to_string(header.e_shentsize) + " bytes, not " +
                   std::to_string(sizeof(SectionHeader)));
  if (header.e_shoff != 0 && (sections == 0 || programs == PN_XNUM)) {
    if (!Within(header.e_shoff, sizeof(SectionHeader), size, &end))
      return Truncated("the section headers end", end, size);
    SectionHeader zero{};
    if (!ReadAt(fd, &zero, sizeof zero, header.e_shoff)) return Unreadable(errno);
    if (sections == 0) sections = zero.sh_size;
    if (programs == PN_XNUM) programs = zero.sh_info;
  }

  if (programs != 0) {
    if (header.e_phentsize != sizeof(ProgramHeader))
      return Damaged("program headers of " + std::to_string(header.e_phentsize) + " bytes, not " +
                     std::to_string(sizeof(ProgramHeader)));
    if (programs > UINT64_MAX / sizeof(ProgramHeader) ||
        !Within(header.e_phoff, programs * sizeof(ProgramHeader), size, &end))
      return Truncated("the program headers end", end, size);
    std::vector<ProgramHeader> table(static_cast<std::size_t>(programs));
    if (!ReadAt(fd, table.data(), table.size() * sizeof(ProgramHeader), header.e_phoff))
      return Unreadable(errno);
    std::size_t loads = 0;
    for (const ProgramHeader& program : table) loads += program.p_type == PT_LOAD ? 1 : 0;
    std::size_t load = 0;
    for (const ProgramHeader& program : table) {
      if (program.p_type != PT_LOAD) continue;
      ++load;
      if (!Within(program.p_offset, program.p_filesz, size, &end))
        return Truncated(
            "segment " + std::to_string(load) + " of " + std::to_string(loads) + " ends", end,
            size);
    }
  }

  if (header.e_shoff != 0 &&
      (sections > UINT64_MAX / sizeof(SectionHeader) ||
       !Within(header.e_shoff, sections * sizeof(SectionHeader), size, &end)))
    return Truncated("the section headers end", end, size);
  return {};
}

}  // namespace

ElfHeaders::Check ElfHeaders::Of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Unreadable(errno);
  struct stat st {};
  Check check;
  if (::fstat(fd, &st) != 0)
    check = Unreadable(errno);
  else
    check = CheckOpen(fd, static_cast<std::uint64_t>(st.st_size));
  ::close(fd);
  return check;
}

}  // namespace nuvhost
