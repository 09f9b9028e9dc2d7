#include "app/dial_with.h"

#include <cstdio>

#include "formats/phonebook.h"
#include "platform/program.h"
#include "platform/terminal_program.h"

namespace app {

namespace {

constexpr std::string_view kQodemFolderOption = "--dotqodem-dir";
constexpr std::string_view kQodemPhonebook = "fonebook.txt";
constexpr std::string_view kSynctermList = "syncterm.lst";
constexpr std::string_view kMinicomScript = "dial.runscript";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string BaseName(const std::string& word) {
  const size_t slash = word.rfind('/');
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

// A runscript that sends the bytes exactly. Its "send" reads a quoted text with "\c" for no
// carriage return of its own; a quote, a backslash, "$" (a variable) and "^" (a control prefix)
// go with a backslash before them, and control bytes as "^A" … "^_". Octal escapes are never
// used, as runscript cuts them short in a long line; a line holds at most 499 bytes, so a long
// command is sent in a few lines (each send waits 0.2 s first).
std::string MinicomScript(std::string_view keys) {
  constexpr size_t kTextPerLine = 200;
  std::string script, text;
  const auto send = [&] {
    script += "send \"" + text + "\\c\"\n";
    text.clear();
  };
  for (unsigned char c : keys) {
    if (c == '"' || c == '\\' || c == '$' || c == '^') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20) {
      text += '^';
      text += static_cast<char>(c + '@');
    } else {
      text += static_cast<char>(c);
    }
    if (text.size() >= kTextPerLine) send();
  }
  if (!text.empty() || script.empty()) send();
  return script;
}

// The bytes runscript cannot send: a NUL ends its text (or goes as "@"), 0xFE goes as a NUL,
// 0xFF is its own mark for "no carriage return", and a line feed goes as a carriage return.
bool MinicomCannotSend(unsigned char c) { return c == 0x00 || c == 0x0A || c == 0xFE || c == 0xFF; }

// Whether word (up to any "=") is qodem's --dotqodem-dir, in full or cut as its option reader
// takes it ("--dot" is the shortest start that no other option shares).
bool IsQodemFolderOption(std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  return name.size() >= 5 && kQodemFolderOption.substr(0, name.size()) == name;
}

// The user's words without a --dotqodem-dir of theirs, and the folder it named.
std::vector<std::string> WithoutQodemFolder(const std::vector<std::string>& words,
                                            std::string& folder) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i == 0 || !IsQodemFolderOption(words[i])) {
      kept.push_back(words[i]);
      continue;
    }
    const size_t eq = words[i].find('=');
    if (eq != std::string::npos) {
      folder = words[i].substr(eq + 1);
    } else if (i + 1 < words.size()) {
      folder = words[++i];
    }
  }
  return kept;
}

std::string Joined(const std::string& folder, std::string_view name) {
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + std::string(name);
}

HandOffPlan PlanMinicom(const DialWith& with, std::string_view keys, const std::string& folder) {
  HandOffPlan plan;
  for (unsigned char c : keys)
    if (MinicomCannotSend(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      plan.refusal =
          std::string("minicom's runscript cannot send the byte ") + hex + " of the dial command";
      return plan;
    }
  plan.files.push_back({std::string(kMinicomScript), MinicomScript(keys), {}});
  plan.argv = with.words;
  plan.argv.push_back("-S");
  plan.argv.push_back(Joined(folder, kMinicomScript));
  return plan;
}

HandOffPlan PlanQodem(const DialWith& with, const formats::PhonebookEntry& entry,
                      const std::string& folder, const std::string& home) {
  HandOffPlan plan;
  std::string own = home.empty() ? std::string() : Joined(home, ".qodem");
  plan.argv = WithoutQodemFolder(with.words, own);
  // qodem's own folder as the user has it (its settings, modem.cfg, key bindings), the phone
  // book alone being ours.
  if (!own.empty())
    for (const std::string& name : platform::FolderEntries(own))
      if (name != kQodemPhonebook) plan.files.push_back({name, {}, Joined(own, name)});
  plan.files.push_back(
      {std::string(kQodemPhonebook), formats::QodemPhonebook({entry}, nullptr), {}});
  plan.argv.insert(plan.argv.end(), {std::string(kQodemFolderOption), folder, "--dial", "1"});
  return plan;
}

HandOffPlan PlanSyncterm(const DialWith& with, formats::PhonebookEntry entry,
                         const std::string& folder) {
  HandOffPlan plan;
  entry.name = SynctermCommandName(entry.name);
  const std::string list = formats::SynctermDirectory({entry}, nullptr);
  // The entry's name as SyncTERM reads it from the list is the name to ask it for.
  const formats::PhonebookFile read = formats::ReadSynctermDirectory(list);
  plan.files.push_back({std::string(kSynctermList), list, {}});
  plan.argv = with.words;
  plan.argv.push_back("-b" + Joined(folder, kSynctermList));
  plan.argv.push_back(read.pieces.at(0).name.value_or(entry.name));
  return plan;
}

}  // namespace

std::optional<std::vector<std::string>> SplitWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (IsBlank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(command.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= command.size()) return std::nullopt;
        const char d = command[i];
        if (d == '"') break;
        if (d == '\\' && i + 1 < command.size() &&
            std::string_view("\\\"$`").find(command[i + 1]) != std::string_view::npos)
          word += command[++i];
        else if (d == '\\' && i + 1 < command.size() && command[i + 1] == '\n')
          ++i;
        else
          word += d;
      }
    } else if (c == '\\') {
      if (i + 1 >= command.size()) return std::nullopt;
      if (command[i + 1] != '\n') word += command[i + 1];
      ++i;
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::optional<DialWith> ParseDialWith(std::string_view command, std::string& error) {
  const std::optional<std::vector<std::string>> words = SplitWords(command);
  if (!words) {
    error = "a quote is left open in '" + std::string(command) + "'";
    return std::nullopt;
  }
  DialWith with;
  if (words->size() == 1 && ((*words)[0] == "stdout" || (*words)[0] == "tty")) {
    with.way = (*words)[0] == "stdout" ? DialWith::Way::kStdout : DialWith::Way::kTty;
    return with;
  }
  const std::string program = words->empty() ? std::string() : BaseName((*words)[0]);
  if (program == "minicom") {
    with.way = DialWith::Way::kMinicom;
  } else if (program == "qodem") {
    with.way = DialWith::Way::kQodem;
  } else if (program == "syncterm") {
    with.way = DialWith::Way::kSyncterm;
  } else {
    error = "'" + std::string(command) +
            "' is none of stdout, tty, or a command line of minicom, qodem or syncterm";
    return std::nullopt;
  }
  with.words = *words;
  return with;
}

std::string SynctermCommandName(std::string_view utf8_name) {
  std::string name;
  for (char c : utf8_name) name += c == '@' ? '_' : c == ':' ? '.' : c;
  // What SyncTERM shows and compares: ASCII, within its 30 bytes, without edge spaces.
  name = std::string(formats::TrimAscii(formats::SynctermText(name)));
  if (!name.empty() && name[0] == '-') name = "BBS " + name;
  return std::string(formats::TrimAscii(formats::CutUtf8(name, 30)));
}

HandOffPlan PlanHandOff(const DialWith& with, std::string_view keys, const DialledBbs& bbs,
                        const std::string& folder, const std::string& home) {
  const formats::PhonebookEntry entry = formats::PhonebookEntryOf(bbs.record, bbs.number);
  switch (with.way) {
    case DialWith::Way::kMinicom: return PlanMinicom(with, keys, folder);
    case DialWith::Way::kQodem:
    case DialWith::Way::kSyncterm:
      if (entry.digits.empty()) {
        HandOffPlan plan;
        plan.refusal = BaseName(with.words.at(0)) + " cannot dial a BBS without a number";
        return plan;
      }
      return with.way == DialWith::Way::kQodem ? PlanQodem(with, entry, folder, home)
                                               : PlanSyncterm(with, entry, folder);
    case DialWith::Way::kStdout:
    case DialWith::Way::kTty: break;
  }
  return {};
}

HandOffResult HandOff(const DialWith& with, std::string_view keys, const DialledBbs& bbs) {
  HandOffResult result;
  // Where the hand-off cannot be done, the keys go where they always went.
  const auto on_stdout = [&](int code, const std::string& message) {
    result.exit_code = code;
    result.message = message;
    result.output = std::string(keys);
    return result;
  };
  const std::string there = "; the dial command is on standard output";
  if (with.way == DialWith::Way::kStdout) {
    result.output = std::string(keys);
    return result;
  }
  if (with.way == DialWith::Way::kTty) {
    const std::string why = platform::TypeIntoTerminal(keys);
    return why.empty() ? result : on_stdout(1, "tty: " + why + there);
  }
  const std::string program = with.words.at(0);
  std::string why;
  const std::string folder = platform::MakePrivateFolder(why);
  if (folder.empty()) return on_stdout(127, program + ": no folder for its files: " + why + there);
  const HandOffPlan plan = PlanHandOff(with, keys, bbs, folder, platform::HomeDirectory());
  if (!plan.refusal.empty()) {
    platform::RemoveFolder(folder);
    return on_stdout(1, plan.refusal + there);
  }
  for (const HandOffFile& file : plan.files) {
    const std::string path = Joined(folder, file.name);
    why = file.link_to.empty() ? platform::WriteNewFile(path, file.bytes)
                               : platform::MakeLink(file.link_to, path);
    if (!why.empty()) {
      platform::RemoveFolder(folder);
      return on_stdout(127, program + ": " + path + ": " + why + there);
    }
  }
  const platform::ProgramRun run = platform::RunOnTerminal(plan.argv);
  platform::RemoveFolder(folder);
  // Said as a shell says it: zalvor: minicom: not found.
  if (!run.started) return on_stdout(127, program + ": " + run.why);
  // Ended by a signal, the viewer ends as a signal ends it, once the program is gone too.
  result.exit_code = run.signal != 0 ? 128 + run.signal : run.exit_code;
  return result;
}

}  // namespace app
