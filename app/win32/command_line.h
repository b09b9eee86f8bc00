#pragma once
// The program's command line: "--help" and "--version" print to standard
// output and end the program with kExitOk; any other argument is a usage
// error on standard error with kExitUsage (present/program_exit.h). Without
// arguments the window opens.
// A program started from a console has no console of its own (it is a
// windowed program), so the text goes to the standard handles it inherited,
// or else to the console of the process that started it.

#include <optional>
#include <string>
#include <vector>

namespace dalvex {

struct CommandLineAnswer {
  int exitStatus = 0;
  std::string out;  // UTF-8, for standard output
  std::string err;  // UTF-8, for standard error
};

// What the arguments (without the program's name) ask for; nothing when the
// window should open.
std::optional<CommandLineAnswer> AnswerArguments(const std::vector<std::wstring>& arguments);

// The arguments this process was started with, without the program's name.
std::vector<std::wstring> ProcessArguments();

// Writes the answer's texts where the user sees them.
void Deliver(const CommandLineAnswer& answer);

}  // namespace dalvex
