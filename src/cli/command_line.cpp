// SPDX-License-Identifier: BSD-2-Clause
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "common/threads.h"

namespace cli {

namespace {

constexpr size_t kWidth = 79;

bool option_like(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The names of "-o,--output": {"-o", "--output"}.
std::vector<std::string> split_names(const std::string& names) {
  std::vector<std::string> out;
  std::stringstream in(names);
  for (std::string name; std::getline(in, name, ',');) out.push_back(name);
  return out;
}

std::string long_name(const OptionSpec& o) { return split_names(o.names).back(); }

bool has_name(const OptionSpec& o, const std::string& name) {
  for (const std::string& n : split_names(o.names))
    if (n == name) return true;
  return false;
}

// Words of `text` in lines of at most `width` characters, each line after
// the first indented by `indent` spaces.
std::string wrap(const std::string& text, size_t width, size_t first_used, size_t indent) {
  std::string out;
  size_t used = first_used;
  std::stringstream in(text);
  bool first = true;
  for (std::string word; in >> word;) {
    if (!first && used + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
    } else if (!first) {
      out += " ";
      ++used;
    }
    out += word;
    used += word.size();
    first = false;
  }
  return out;
}

std::string positional_text(const PositionalSpec& p) {
  if (!p.shown.empty()) return p.shown;
  std::string text = p.name;
  if (p.choice) {
    text = "{";
    for (size_t i = 0; i < p.words.size(); ++i) text += (i ? "|" : "") + p.words[i];
    text += "}";
  }
  if (p.many) text += "...";
  return p.optional ? "[" + text + "]" : text;
}

std::string option_usage(const OptionSpec& o) {
  std::string names;
  for (const std::string& n : split_names(o.names)) names += (names.empty() ? "" : "|") + n;
  return "[" + names + (o.argument.empty() ? "" : " " + o.argument) + "]";
}

const OptionSpec* find_option(const CommandSpec& c, const std::string& name) {
  for (const OptionSpec& o : c.options)
    if (has_name(o, name)) return &o;
  return nullptr;
}

}  // namespace

bool parse_size(const std::string& text, uint64_t* bytes) {
  std::string digits = text;
  unsigned shift = 0;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: break;
    }
    if (shift > 0) digits.pop_back();
  }
  uint64_t number = 0;
  if (!sorvex::parse_number(digits, 1, UINT64_MAX >> shift, &number)) return false;
  *bytes = number << shift;
  return true;
}

bool parse_threads(const std::string& text, unsigned* value) {
  uint64_t n = 0;
  if (!sorvex::parse_number(text, 1, sorvex::max_threads(), &n)) return false;
  *value = static_cast<unsigned>(n);
  return true;
}

std::string threads_refusal() {
  const unsigned cpus = sorvex::affinity_cpus();
  return "--threads needs a count from 1 to " + std::to_string(sorvex::max_threads()) + " (four times the " +
         std::to_string(cpus) + " CPU" + (cpus == 1 ? "" : "s") + " this process may run on)";
}

// ---- declarations

CommandLine::CommandLine(std::string program, std::string summary, std::string footer)
    : program_(std::move(program)), summary_(std::move(summary)), footer_(std::move(footer)), app_(summary_, program_) {
  app_.set_help_flag();
  app_.allow_extras();
  app_.require_subcommand(0, 1);
}

CommandLine::Builder CommandLine::command(const std::string& name, const std::string& summary_args,
                                          const std::string& summary, const std::string& description,
                                          std::vector<std::string> usage_with) {
  auto spec = std::make_unique<CommandSpec>();
  spec->name = name;
  spec->summary_args = summary_args;
  spec->summary = summary;
  spec->description = description;
  spec->usage_with = std::move(usage_with);
  spec->app = app_.add_subcommand(name, summary);
  spec->app->set_help_flag();
  spec->app->allow_extras();
  spec->options.push_back({"-h,--help", "", "show this help and exit"});
  commands_.push_back(std::move(spec));
  return Builder(this, commands_.back().get());
}

void CommandLine::own_parser_command(const std::string& name, const std::string& summary, const std::string& help,
                                     std::vector<std::string>* words) {
  auto spec = std::make_unique<CommandSpec>();
  spec->name = name;
  spec->summary = summary;
  spec->description = help;
  spec->words = words;
  spec->app = app_.add_subcommand(name, summary);
  spec->app->set_help_flag();
  spec->app->prefix_command();
  // The options of the usage lines ("[--json FILE]", "[--form cascade|var|cbc]").
  std::stringstream lines(help);
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::stringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    for (size_t i = 0; i < w.size(); ++i) {
      std::string option = w[i];
      while (!option.empty() && option.front() == '[') option.erase(option.begin());
      while (!option.empty() && option.back() == ']') option.pop_back();
      if (option.rfind("--", 0) != 0 || find_option(*spec, option)) continue;
      std::string argument;
      if (w[i].back() != ']' && i + 1 < w.size()) {
        argument = w[i + 1];
        while (!argument.empty() && argument.back() == ']') argument.pop_back();
      }
      OptionSpec o(option, argument, "");
      if (argument.find("FILE") != std::string::npos || argument.find("PATH") != std::string::npos) {
        o.completes = Completes::Files;
      } else if (argument.find('|') != std::string::npos && argument != "I/N") {
        o.completes = Completes::Words;
        std::stringstream choices(argument);
        for (std::string choice; std::getline(choices, choice, '|');) o.words.push_back(choice);
      }
      spec->options.push_back(o);
    }
  }
  spec->options.push_back({"--help", "", ""});
  commands_.push_back(std::move(spec));
}

CommandLine::Builder& CommandLine::Builder::value(const OptionSpec& spec,
                                                  std::function<bool(const std::string&)> parse,
                                                  std::string refusal) {
  command_->options.push_back(spec);
  command_->app
      ->add_option_function<std::string>(
          spec.names,
          [parse, refusal](const std::string& v) {
            if (!parse(v)) throw CLI::ValidationError(refusal);
          },
          spec.help)
      ->type_name(spec.argument)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  return *this;
}

CommandLine::Builder& CommandLine::Builder::text(const OptionSpec& spec, std::string* out, bool* given) {
  return value(
      spec,
      [out, given](const std::string& v) {
        *out = v;
        if (given) *given = true;
        return true;
      },
      "");
}

CommandLine::Builder& CommandLine::Builder::flag(const OptionSpec& spec, bool* out) {
  command_->options.push_back(spec);
  command_->app->add_flag(spec.names, *out, spec.help)->disable_flag_override();
  return *this;
}

// Arguments are taken in order from the words that are not options (CLI11
// leaves them as extras) and from every word after "--".
CommandLine::Builder& CommandLine::Builder::positional(const PositionalSpec& spec, std::string* out, bool* given) {
  command_->positionals.push_back(spec);
  command_->positionals.back().take = [out, given](const std::string& v) {
    *out = v;
    if (given) *given = true;
  };
  return *this;
}

CommandLine::Builder& CommandLine::Builder::positionals(const PositionalSpec& spec, std::vector<std::string>* out) {
  command_->positionals.push_back(spec);
  command_->positionals.back().many = true;
  command_->positionals.back().take = [out](const std::string& v) { out->push_back(v); };
  return *this;
}

const CommandSpec* CommandLine::find(const std::string& name) const {
  for (const auto& c : commands_)
    if (c->name == name) return c.get();
  return nullptr;
}

// ---- help

std::string CommandLine::usage(const CommandSpec& c, bool first) const {
  const std::string head = (first ? "Usage: " : "       ") + program_ + " " + c.name;
  std::vector<std::string> items;
  for (const PositionalSpec& p : c.positionals) items.push_back(positional_text(p));
  for (const OptionSpec& o : c.options) {
    if (!o.hidden && !has_name(o, "--help")) items.push_back(option_usage(o));
  }
  return usage_text(head, items);
}

std::string usage_text(const std::string& head, const std::vector<std::string>& items) {
  // Whole items per line; continuation lines start with an option, never
  // with the program's name, so that a reader (and the manual page's
  // generator) sees one synopsis.
  std::string text = head;
  size_t used = head.size();
  for (const std::string& item : items) {
    if (used + 1 + item.size() > kWidth && used > head.size()) {
      text += "\n" + std::string(head.size(), ' ');
      used = head.size();
    }
    text += " " + item;
    used += 1 + item.size();
  }
  return text + "\n";
}

std::string option_usage_text(const OptionSpec& option) { return option_usage(option); }

std::string options_text(const std::vector<const OptionSpec*>& shown) {
  size_t column = 0;
  std::vector<std::string> lefts;
  for (const OptionSpec* o : shown) {
    std::string left;
    for (const std::string& n : split_names(o->names)) left += (left.empty() ? "" : ", ") + n;
    if (!o->argument.empty()) left += " " + o->argument;
    lefts.push_back(left);
    if (left.size() <= 22) column = std::max(column, left.size());
  }
  column += 4;  // two before, two after
  std::string text = "Options:\n";
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string line = "  " + lefts[i];
    if (line.size() + 2 > column) line += "\n" + std::string(column, ' ');
    else line += std::string(column - line.size(), ' ');
    text += line + wrap(shown[i]->help, kWidth, column, column) + "\n";
  }
  return text;
}

std::string CommandLine::help(const CommandSpec& c) const {
  if (c.words != nullptr) return c.description;
  // Commands that share one help show their usage lines in one order.
  std::string text;
  if (c.usage_with.empty()) text = usage(c, true);
  for (const std::string& name : c.usage_with) {
    if (const CommandSpec* o = find(name)) text += usage(*o, text.empty());
  }
  text += "\n" + c.description;
  if (!c.description.empty() && c.description.back() != '\n') text += "\n";
  // Options of this command and of the ones whose usage it shows.
  std::vector<const OptionSpec*> shown;
  auto add = [&](const CommandSpec& from) {
    for (const OptionSpec& o : from.options) {
      if (o.hidden) continue;
      bool seen = false;
      for (const OptionSpec* s : shown) seen = seen || s->names == o.names;
      if (!seen) shown.push_back(&o);
    }
  };
  if (c.usage_with.empty()) add(c);
  for (const std::string& name : c.usage_with)
    if (const CommandSpec* o = find(name)) add(*o);
  return text + "\n" + options_text(shown);
}

std::string CommandLine::main_help() const {
  std::string text = "Usage: " + program_ + " [--help] [--version] COMMAND [ARGS]\n\n" + summary_ + "\n\nCommands:\n";
  for (const auto& c : commands_) {
    std::string left = c->name + (c->summary_args.empty() ? "" : " " + c->summary_args);
    left = "  " + left;
    left += left.size() < 27 ? std::string(27 - left.size(), ' ') : "  ";
    text += left + c->summary + "\n";
  }
  return text + "\n" + footer_;
}

int usage_error(const std::string& program, const std::string& command, const std::string& message) {
  std::fprintf(stderr, "%s%s%s: %s\n", program.c_str(), command.empty() ? "" : " ", command.c_str(),
               message.c_str());
  std::fprintf(stderr, "Try '%s %s--help'.\n", program.c_str(), command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

int CommandLine::usage_error(const std::string& command, const std::string& message) const {
  return cli::usage_error(program_, command, message);
}

// ---- parsing

const CommandSpec* CommandLine::parse(int argc, char** argv, int* status) {
  // Everything after "--" is an argument, never an option; CLI11 sees only
  // the words before it.
  std::vector<char*> before(argv, argv + argc);
  std::vector<std::string> after_end;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--") continue;
    before.assign(argv, argv + i);
    after_end.assign(argv + i + 1, argv + argc);
    break;
  }
  auto chosen = [&]() -> const CommandSpec* {
    for (const auto& c : commands_)
      if (c->app->parsed()) return c.get();
    return nullptr;
  };
  try {
    app_.parse(static_cast<int>(before.size()), before.data());
  } catch (const CLI::ParseError& e) {
    const CommandSpec* c = chosen();
    std::string message = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && c != nullptr) {
      // "--threads: 1 required TEXT missing": the option's value is missing.
      const std::string name = message.substr(0, message.find(':'));
      if (const OptionSpec* o = find_option(*c, name)) message = long_name(*o) + " needs " + o->argument;
    }
    *status = usage_error(c ? c->name : "", message);
    return nullptr;
  }
  const CommandSpec* c = chosen();
  if (c != nullptr && c->words != nullptr) {
    // Every word after the command's name, as typed, "--" included.
    int at = 1;
    while (at < argc && c->name != argv[at]) ++at;
    c->words->assign(argv + std::min(at + 1, argc), argv + argc);
    *status = kOk;
    return c;
  }
  const std::vector<std::string> top = app_.remaining();
  for (const std::string& word : top) {
    if (option_like(word)) {
      *status = usage_error("", "unknown option '" + word + "'");
      return nullptr;
    }
  }
  if (c == nullptr) {
    if (!top.empty()) *status = usage_error("", "unknown command '" + top.front() + "'");
    else if (!after_end.empty()) *status = usage_error("", "unknown command '" + after_end.front() + "'");
    else {
      std::fputs(main_help().c_str(), stderr);
      *status = kUsage;
    }
    return nullptr;
  }
  std::vector<std::string> words = c->app->remaining();
  for (const std::string& word : words) {
    if (option_like(word)) {
      *status = usage_error(c->name, "unknown option '" + word + "'");
      return nullptr;
    }
  }
  words.insert(words.end(), top.begin(), top.end());
  words.insert(words.end(), after_end.begin(), after_end.end());
  size_t next = 0;
  for (const std::string& word : words) {
    if (next >= c->positionals.size()) {
      if (c->positionals.empty()) *status = usage_error(c->name, "takes no arguments");
      else *status = usage_error(c->name, "takes one " + c->positionals.back().name + " (not also '" + word + "')");
      return nullptr;
    }
    const PositionalSpec& p = c->positionals[next];
    p.take(word);
    if (!p.many) ++next;
  }
  *status = kOk;
  return c;
}

// ---- completion

std::string CommandLine::completions(const std::vector<std::string>& words) const {
  std::vector<std::string> found;
  std::string prefix;  // printed before each candidate (the "--output=" of the word)
  bool files = false;
  std::string current = words.empty() ? std::string() : words.back();

  auto value_of = [&](Completes completes, const std::vector<std::string>& choices) {
    if (completes == Completes::Files) files = true;
    if (completes == Completes::Words) found = choices;
  };
  const size_t n = words.size();
  if (n <= 1) {
    if (option_like(current) || current == "-") found = {"--help", "--version"};
    else
      for (const auto& c : commands_) found.push_back(c->name);
  } else if (const CommandSpec* c = find(words[0])) {
    bool end = false, done = false;
    size_t position = 0;
    // The current word "=" (the shell splits "--output=" there) or a word
    // after "OPTION =" is that option's value.
    if (current == "=" && n >= 3) {
      if (const OptionSpec* o = find_option(*c, words[n - 2]); o && !o->argument.empty()) {
        current.clear();
        value_of(o->completes, o->words);
        done = true;
      }
    }
    for (size_t i = 1; !done && i + 1 < n; ++i) {
      const std::string& w = words[i];
      if (!end && w == "--") {
        end = true;
      } else if (!end && option_like(w)) {
        if (w.find('=') != std::string::npos) continue;
        const OptionSpec* o = find_option(*c, w);
        if (!o || o->argument.empty()) continue;
        if (i + 2 < n && words[i + 1] == "=") ++i;
        if (i + 2 == n) {  // the current word is this option's value
          value_of(o->completes, o->words);
          done = true;
        }
        ++i;
      } else {
        ++position;
      }
    }
    if (!done && !end && option_like(current)) {
      const std::string::size_type eq = current.find('=');
      if (eq != std::string::npos) {
        if (const OptionSpec* o = find_option(*c, current.substr(0, eq)); o && !o->argument.empty()) {
          prefix = current.substr(0, eq + 1);
          current = current.substr(eq + 1);
          value_of(o->completes, o->words);
        }
      } else {
        for (const OptionSpec& o : c->options)
          if (!o.hidden) found.push_back(long_name(o));
      }
    } else if (!done) {
      const PositionalSpec* p = nullptr;
      if (position < c->positionals.size()) p = &c->positionals[position];
      else if (!c->positionals.empty() && c->positionals.back().many) p = &c->positionals.back();
      if (p) value_of(p->completes, p->words);
    }
  }
  std::string out;
  std::set<std::string> printed;
  for (const std::string& w : found) {
    if (w.compare(0, current.size(), current) != 0 || !printed.insert(w).second) continue;
    out += prefix + w + "\n";
  }
  if (files) out += ":files " + prefix + "\n";
  return out;
}

}  // namespace cli
