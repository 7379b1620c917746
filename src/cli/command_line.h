// SPDX-License-Identifier: BSD-2-Clause
// The command line of sorvex-cli, declared once per command: each option and
// argument is declared with its value, its text and what it completes to, and
// from that one declaration come the parser (CLI11), the --help text (which
// the manual page is written from) and the shell completion.
//
// Usage errors name the command and end the program with status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/decimal.h"

namespace cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the shell offers for a value.
enum class Completes { Nothing, Files, Words };

struct OptionSpec {
  OptionSpec(std::string names_, std::string argument_, std::string help_, Completes completes_ = Completes::Nothing,
             std::vector<std::string> words_ = {}, bool hidden_ = false)
      : names(std::move(names_)),
        argument(std::move(argument_)),
        help(std::move(help_)),
        completes(completes_),
        words(std::move(words_)),
        hidden(hidden_) {}
  std::string names;     // "-o,--output" or "--threads"
  std::string argument;  // "PATH|-", empty for a flag
  std::string help;      // one sentence for the options list
  Completes completes = Completes::Nothing;
  std::vector<std::string> words;  // for Completes::Words
  bool hidden = false;             // parsed, but neither shown nor completed
};

struct PositionalSpec {
  PositionalSpec(std::string name_, Completes completes_ = Completes::Nothing, std::vector<std::string> words_ = {},
                 bool choice_ = false, bool optional_ = false, bool many_ = false, std::string shown_ = "")
      : name(std::move(name_)),
        completes(completes_),
        words(std::move(words_)),
        choice(choice_),
        optional(optional_),
        many(many_),
        shown(std::move(shown_)) {}
  std::string name;  // "FILE", "FORM"
  Completes completes = Completes::Nothing;
  std::vector<std::string> words;
  bool choice = false;    // shown as {a|b|c}
  bool optional = false;  // shown in brackets
  bool many = false;      // any number from here on
  std::string shown;      // the usage text when not made from the above
  std::function<void(const std::string&)> take;  // set by the builder
};

struct CommandSpec {
  std::string name;
  std::string summary_args;  // the arguments in the list of commands ("FILE")
  std::string summary;       // one line in the list of commands
  std::string description;   // the help text after the usage lines
  std::vector<std::string> usage_with;  // the commands sharing this help, in order (this one included)
  std::vector<PositionalSpec> positionals;
  std::vector<OptionSpec> options;
  CLI::App* app = nullptr;
  // A command that parses its own words (`words` gets every word after its
  // name, as typed); its help is `description` as it stands, and its options
  // for the completion are read from that help's usage lines.
  std::vector<std::string>* words = nullptr;
};

class CommandLine {
 public:
  CommandLine(std::string program, std::string summary, std::string footer);

  // Declares a command; its options and arguments follow through the
  // returned builder's calls.
  class Builder {
   public:
    // A value option; `parse` turns its text into the value (false: refused
    // with `refusal`, "--threads needs a count of 1 or more").
    Builder& value(const OptionSpec& spec, std::function<bool(const std::string&)> parse, std::string refusal);
    // A text option without checks.
    Builder& text(const OptionSpec& spec, std::string* out, bool* given = nullptr);
    Builder& flag(const OptionSpec& spec, bool* out);
    Builder& positional(const PositionalSpec& spec, std::string* out, bool* given = nullptr);
    Builder& positionals(const PositionalSpec& spec, std::vector<std::string>* out);

   private:
    friend class CommandLine;
    Builder(CommandLine* line, CommandSpec* command) : line_(line), command_(command) {}
    CommandLine* line_;
    CommandSpec* command_;
  };
  Builder command(const std::string& name, const std::string& summary_args, const std::string& summary,
                  const std::string& description, std::vector<std::string> usage_with = {});
  void own_parser_command(const std::string& name, const std::string& summary, const std::string& help,
                          std::vector<std::string>* words);

  // Parses argv (help, version and completion are the caller's, see below).
  // The chosen command, or null after printing a usage error (*status then
  // holds 2).
  const CommandSpec* parse(int argc, char** argv, int* status);

  const CommandSpec* find(const std::string& name) const;
  std::string main_help() const;
  std::string help(const CommandSpec& command) const;
  // The usage lines of a command, wrapped to 79 columns.
  std::string usage(const CommandSpec& command, bool first) const;

  // One candidate per line for the last of `words` (the words after the
  // program name up to the one being completed). A line ":files PREFIX"
  // asks the shell for file names after PREFIX (the "--output=" of the word).
  std::string completions(const std::vector<std::string>& words) const;

  // Prints "sorvex-cli COMMAND: MESSAGE" and the hint to --help; returns 2.
  int usage_error(const std::string& command, const std::string& message) const;

 private:
  std::string program_, summary_, footer_;
  CLI::App app_;
  std::vector<std::unique_ptr<CommandSpec>> commands_;
};

// Help pieces: a usage line "HEAD ITEM ITEM ..." wrapped to 79 columns with
// continuation lines under the first item; an option as a usage item
// ("[-o|--output PATH|-]"); the "Options:" list of a help text.
std::string usage_text(const std::string& head, const std::vector<std::string>& items);
std::string option_usage_text(const OptionSpec& option);
std::string options_text(const std::vector<const OptionSpec*>& options);

// Prints "PROGRAM COMMAND: MESSAGE" and the hint to --help; returns 2.
int usage_error(const std::string& program, const std::string& command, const std::string& message);

// "--threads N": 1 to max_threads().
bool parse_threads(const std::string& text, unsigned* value);
std::string threads_refusal();
// Byte counts with an optional K, M or G suffix (powers of 1024), at least 1.
bool parse_size(const std::string& text, uint64_t* bytes);
// A decimal number from `low` to `high`, without sign or suffix.
using sorvex::parse_number;

}  // namespace cli
