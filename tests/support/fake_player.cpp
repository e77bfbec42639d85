// A stand-in player for tests that need scripted output and exit codes. Its behaviour is a
// list of commands, taken from the file named by $FAKE_PLAYER_SCRIPT (one command a line)
// or else from its arguments:
//   out:TEXT      write TEXT; \n \r \\ and \xHH are escapes
//   lines:N       write N short lines as fast as possible
//   status:N,MS   redraw a status line N times, as a player does on a terminal (the line, an
//                 "erase below" escape and a carriage return), MS milliseconds apart
//   sleep:MS      wait
//   err:TEXT      write TEXT to standard error
//   ignore-term   ignore SIGTERM from now on (Windows has nothing to ignore)
//   args          write each argument as "arg:<argument>" on its own line
//   where         write "cwd:<working folder>" and the priority: "nice:<nice value>", on
//                 Windows "class:<priority class>"
//   stdin         write "stdin:silent" when standard input is open and empty, else
//                 "stdin:eof" or "stdin:data"
//   spawn:COMMAND start a copy of itself with the one command COMMAND, sharing the output,
//                 and write "child:<its process id>"
//   exit:N        end with exit code N (default 0)
// Started with "-list-options" it prints nothing, and without arguments only its banner,
// whatever the script says.
// Two more variables shape it:
//   $FAKE_PLAYER_LOG        a file to which each run appends "<pid> <arguments>"
//   $FAKE_PLAYER_QUESTIONS  "hang": asked its version, its options or to identify a file, it
//                           prints nothing, ignores SIGTERM and runs on for 20 seconds;
//                           "current:MS": it answers its version and options only after MS
//                           milliseconds, listing its options as a current player does (one
//                           that knows audio filters and lists "-aop" as removed)
// Arguments and output are UTF-8 on every system.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_player_system.h"

namespace {

void Write(const std::string& text, bool to_error = false) {
  if (!fake::Write(text, to_error)) std::exit(3);
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n')
      out += '\n';
    else if (next == 'r')
      out += '\r';
    else if (next == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += next;
  }
  return out;
}

bool IsQuestion(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front() == "-list-options") return true;
  for (const std::string& argument : arguments) {
    if (argument == "-identify") return true;
  }
  return false;
}

void Log(const std::vector<std::string>& arguments) {
  const char* log = std::getenv("FAKE_PLAYER_LOG");
  if (log == nullptr) return;
  std::string line = std::to_string(fake::OwnProcessId());
  for (const std::string& argument : arguments) line += " " + argument;
  std::ofstream(log, std::ios::app | std::ios::binary) << line << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments = fake::Arguments(argc, argv);
  Log(arguments);
  const char* questions = std::getenv("FAKE_PLAYER_QUESTIONS");
  if (questions != nullptr && std::string(questions) == "hang" && IsQuestion(arguments)) {
    fake::IgnoreTerminate();
    fake::SleepMilliseconds(20000);
    return 0;
  }
  const std::string current = "current:";
  const bool is_current = questions != nullptr && std::string(questions).starts_with(current);
  if (is_current && (arguments.empty() || arguments.front() == "-list-options")) {
    fake::SleepMilliseconds(std::stol(std::string(questions).substr(current.size())));
  }
  // Asked for its options, it lists none, like an old player, unless it is a current one;
  // started without arguments, it shows its banner, whatever the script says.
  if (!arguments.empty() && arguments.front() == "-list-options") {
    if (is_current) {
      Write(
          " volume               Float           -1         10000      No    Yes   Yes\n"
          " aop                  Print           No         No         No    Yes   No \n");
    }
    return 0;
  }
  if (arguments.empty()) {
    Write("MPlayer fake-1.0 (C) 2026 Orvane tests\n");
    return 0;
  }
  std::vector<std::string> commands;
  if (const char* script = std::getenv("FAKE_PLAYER_SCRIPT")) {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) commands.push_back(line);
  } else {
    commands = arguments;
  }
  int code = 0;
  for (const std::string& command : commands) {
    const size_t colon = command.find(':');
    const std::string name = command.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : command.substr(colon + 1);
    if (name == "out" || name == "err") {
      Write(Unescape(value), name == "err");
    } else if (name == "lines") {
      std::string block;
      const long count = std::stol(value);
      for (long i = 0; i < count; ++i) {
        block += "line " + std::to_string(i) + "\n";
        if (block.size() > 60000) {
          Write(block);
          block.clear();
        }
      }
      Write(block);
    } else if (name == "status") {
      const long count = std::stol(value);
      const size_t comma = value.find(',');
      const long pause = comma == std::string::npos ? 0 : std::stol(value.substr(comma + 1));
      for (long i = 0; i < count; ++i) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "A:%6.1f V:%6.1f A-V:  0.000 ct:  0.000 %4ld/%4ld  2%%  1%%  0.3%% 0 0 "
                      "\x1b[J\r",
                      static_cast<double>(i) / 25, static_cast<double>(i) / 25, i, i);
        Write(line);
        if (pause > 0) fake::SleepMilliseconds(pause);
      }
    } else if (name == "sleep") {
      fake::SleepMilliseconds(std::stol(value));
    } else if (name == "ignore-term") {
      fake::IgnoreTerminate();
    } else if (name == "args") {
      for (const std::string& argument : arguments) Write("arg:" + argument + "\n");
    } else if (name == "where") {
      Write("cwd:" + fake::WorkingFolder() + "\n");
      Write(fake::PriorityText() + "\n");
    } else if (name == "stdin") {
      Write("stdin:" + fake::InputState() + "\n");
    } else if (name == "spawn") {
      Write("child:" + std::to_string(fake::StartCopy({value})) + "\n");
    } else if (name == "exit") {
      code = std::stoi(value);
    }
  }
  return code;
}
