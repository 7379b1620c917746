#include "cli/completion.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "cli/tools.h"

namespace {

// One argument of a usage line.
struct UsageItem {
  bool option = false;
  std::string text;      // the option ("--output") or the positional ("{cascade|var|cbc}", "FILE...")
  std::string argument;  // an option's argument ("PATH|-"), empty for a flag
};

bool is_placeholder(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (std::islower(static_cast<unsigned char>(c))) return false;
  return std::isupper(static_cast<unsigned char>(word[0])) != 0;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The arguments of `command`'s usage line ("Usage: sorvex-cli COMMAND ..." or
// a following "       sorvex-cli COMMAND ..."), brackets of optional parts
// dropped.
std::vector<UsageItem> usage_items(const std::string& help, const std::string& command) {
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words = split_words(line);
    if (!words.empty() && words[0] == "Usage:") words.erase(words.begin());
    if (words.size() < 2 || words[0] != "sorvex-cli" || words[1] != command) continue;
    std::vector<UsageItem> items;
    for (size_t i = 2; i < words.size(); ++i) {
      std::string w = words[i];
      while (!w.empty() && w.front() == '[') w.erase(w.begin());
      while (!w.empty() && w.back() == ']') w.pop_back();
      if (w.empty()) continue;
      if (w.rfind("--", 0) == 0) {
        UsageItem item{true, w, ""};
        const std::string::size_type eq = w.find('=');
        if (eq != std::string::npos) {
          item.text = w.substr(0, eq);
          item.argument = w.substr(eq + 1);
        } else if (i + 1 < words.size() && words[i].back() != ']') {
          std::string next = words[i + 1];
          while (!next.empty() && next.back() == ']') next.pop_back();
          if (is_placeholder(next)) {
            item.argument = next;
            ++i;
          }
        }
        items.push_back(item);
      } else {
        items.push_back({false, w, ""});
      }
    }
    return items;
  }
  return {};
}

// Every "--option" that a help text mentions.
std::vector<std::string> mentioned_options(const std::string& help) {
  std::vector<std::string> options;
  for (std::string::size_type at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(help[at - 1])) && help[at - 1] != '[' &&
        help[at - 1] != '\'')
      continue;
    std::string::size_type end = at + 2;
    while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) ||
                                 std::isdigit(static_cast<unsigned char>(help[end])) || help[end] == '-'))
      ++end;
    if (end == at + 2) continue;
    const std::string option = help.substr(at, end - at);
    bool known = false;
    for (const std::string& o : options) known = known || o == option;
    if (!known) options.push_back(option);
  }
  return options;
}

struct Candidates {
  std::vector<std::string> words;
  bool files = false;
};

// What an argument written as `item` (a usage word) may be.
void add_argument(const std::string& command, const std::string& item, Candidates* out) {
  if (item.size() > 2 && item.front() == '{' && item.back() == '}') {
    std::string choice;
    for (char c : item.substr(1, item.size() - 2) + "|") {
      if (c != '|') {
        choice += c;
      } else {
        out->words.push_back(choice);
        choice.clear();
      }
    }
    return;
  }
  if (item.find("FILE") != std::string::npos || item.find("PATH") != std::string::npos) {
    out->files = true;
    return;
  }
  if (item == "NAME" && command == "hash") out->words = cli::hash_names();
  if (item == "NAME" && command == "cipher") out->words = cli::cipher_names();
}

Candidates candidates(const std::string& main_help, const std::vector<CompletionCommand>& commands,
                      const std::vector<std::string>& words) {
  Candidates out;
  const std::string current = words.empty() ? std::string() : words.back();
  if (words.size() <= 1) {
    if (current.rfind("-", 0) == 0) {
      out.words = mentioned_options(main_help.substr(0, main_help.find('\n')));
    } else {
      for (const CompletionCommand& c : commands) out.words.push_back(c.name);
    }
    return out;
  }
  const CompletionCommand* command = nullptr;
  for (const CompletionCommand& c : commands)
    if (c.name == words[0]) command = &c;
  if (!command) return out;

  const std::vector<UsageItem> usage = usage_items(command->help, command->name);
  std::vector<const UsageItem*> positionals;
  for (const UsageItem& item : usage)
    if (!item.option) positionals.push_back(&item);

  // Walk the words typed so far: an option that takes an argument consumes
  // the next word; everything else not starting with '-' is positional.
  size_t position = 0;
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 1 && w[0] == '-') {
      for (const UsageItem& item : usage) {
        if (item.option && item.text == w && !item.argument.empty()) {
          if (i + 2 == words.size()) {  // the current word is this option's argument
            add_argument(command->name, item.argument, &out);
            return out;
          }
          ++i;
        }
      }
    } else {
      ++position;
    }
  }
  if (current.size() > 0 && current[0] == '-') {
    out.words = mentioned_options(command->help);
    out.words.push_back("--help");
    return out;
  }
  if (position < positionals.size()) {
    add_argument(command->name, positionals[position]->text, &out);
  } else if (!positionals.empty() && positionals.back()->text.find("...") != std::string::npos) {
    add_argument(command->name, positionals.back()->text, &out);
  }
  return out;
}

}  // namespace

void print_completions(const std::string& main_help, const std::vector<CompletionCommand>& commands,
                       const std::vector<std::string>& words) {
  const Candidates found = candidates(main_help, commands, words);
  const std::string current = words.empty() ? std::string() : words.back();
  std::vector<std::string> printed;
  for (const std::string& w : found.words) {
    if (w.compare(0, current.size(), current) != 0) continue;
    bool seen = false;
    for (const std::string& p : printed) seen = seen || p == w;
    if (seen) continue;
    printed.push_back(w);
    std::printf("%s\n", w.c_str());
  }
  if (found.files) std::printf(":files\n");
}
