// nuvhost: the host application of the turntable module.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "core/ErrorWords.h"

// Hands the arguments after the program name to HostApplication::Run and returns its result; a
// std::exception that escapes is printed to stderr and gives 1.
int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return nuvhost::HostApplication::Run(args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "nuvhost: internal error: %s\n",
                 nuvhost::ErrorWords::Printable(error.what()).c_str());
    return 1;
  }
}
