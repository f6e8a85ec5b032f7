#include "tools/command_line/command_line.h"

#include <charconv>
#include <iostream>
#include <regex>
#include <sstream>

namespace quorvel::tools {

// Help in the programs' own layout: the synopsis first ("usage: ..."), then what the program
// does, the options, and the footer.
class ToolHelp : public CLI::Formatter {
 public:
  explicit ToolHelp(std::string usage) : usage_(std::move(usage)) {
    column_width(28);
    label("REQUIRED", "required");
    label("Positionals", "Arguments");
  }
  // "-h, --help" as the programs have always written it.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    // A flag's value for each of its names ("--as-camera{false}") is not for the reader.
    static const std::regex flagValue(R"(\{[^}]*\})");
    name = std::regex_replace(name, flagValue, "");
    for (size_t at = name.find(','); at != std::string::npos; at = name.find(',', at + 2)) {
      name.insert(at + 1, " ");
    }
    return name;
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrap(CLI::Formatter::make_option_desc(option));
  }
  std::string make_option(const CLI::Option* option, bool positional) const override {
    return Row(make_option_name(option, positional) + make_option_opts(option),
               make_option_desc(option));
  }
  // A command with the arguments it takes ("report EXAM FILE.pdf").
  std::string make_subcommand(const CLI::App* command) const override {
    const auto arguments = arguments_.find(command->get_name());
    return Row(arguments == arguments_.end() ? command->get_name()
                                             : command->get_name() + " " + arguments->second,
               Wrap(command->get_description()));
  }
  void SetArguments(const std::string& command, const std::string& arguments) {
    arguments_[command] = arguments;
  }
  // The program's synopsis; for a command, the program, the command and its arguments.
  std::string make_usage(const CLI::App* app, std::string) const override {
    if (app->get_parent() == nullptr) return "usage: " + usage_ + "\n";
    const auto arguments = arguments_.find(app->get_name());
    return "usage: " + app->get_parent()->get_name() + " " + app->get_name() +
           (arguments == arguments_.end() ? "" : " " + arguments->second) + " [options]\n";
  }
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::ostringstream out;
    out << make_usage(app, name);
    std::string description =
        app->get_parent() == nullptr ? app->get_description() : Wrap(app->get_description());
    if (!description.empty() && description.back() != '\n') description += '\n';
    out << description << make_positionals(app) << make_groups(app, mode)
        << make_subcommands(app, mode);
    if (!app->get_footer().empty()) out << "\n" << make_footer(app);
    return out.str();
  }

 private:
  // One line of the option or command list: the name, then the text from the column on, with
  // at least two spaces between them (help2man tells the two apart by them) or on the next line.
  std::string Row(const std::string& name, const std::string& text) const {
    const std::string indent(column_width_, ' ');
    std::string row = "  " + name;
    row += row.size() + 2 <= column_width_ ? std::string(column_width_ - row.size(), ' ')
                                           : "\n" + indent;
    for (const char c : text) {
      row += c;
      if (c == '\n') row += indent;
    }
    return row + "\n";
  }

  // The text broken at spaces into lines that end by column kHelpWidth of the help; a newline
  // in it stays.
  std::string Wrap(const std::string& text) const {
    const size_t width = kHelpWidth > column_width_ + 20 ? kHelpWidth - column_width_ : 20;
    std::string out;
    size_t lineStart = 0;  // where the line being filled began in `out`
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstParagraph = true;
    while (std::getline(paragraphs, paragraph)) {
      if (!firstParagraph) {
        out += '\n';
        lineStart = out.size();
      }
      firstParagraph = false;
      std::istringstream words(paragraph);
      std::string word;
      while (words >> word) {
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
          out += '\n';
          lineStart = out.size();
        } else if (out.size() > lineStart) {
          out += ' ';
        }
        out += word;
      }
    }
    return out;
  }

  static constexpr size_t kHelpWidth = 92;
  std::string usage_;
  std::map<std::string, std::string> arguments_;
};

CommandLine::CommandLine(std::string program, std::string usage, std::string description,
                         std::string footer)
    : program_(std::move(program)), usage_(std::move(usage)), app_(description, program_) {
  help_ = std::make_shared<ToolHelp>(usage_);
  app_.formatter(help_);
  app_.set_help_flag("-h,--help", "this text");
  app_.option_defaults()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->disable_flag_override();
  app_.footer(std::move(footer));
}

CLI::App* CommandLine::AddCommand(const std::string& name, const std::string& arguments,
                                  const std::string& description) {
  CLI::App* command = app_.add_subcommand(name, description);
  command->group("Commands");
  command->allow_extras();
  if (!arguments.empty()) help_->SetArguments(name, arguments);
  // One command per line: a word after it that names another command is its argument.
  app_.require_subcommand(0, 1);
  return command;
}

void CommandLine::SetHelpColumn(size_t column) {
  help_->column_width(column);
}

std::optional<int> CommandLine::Parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << Help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return Refuse(ReasonOf(e));
  }
  return std::nullopt;
}

int CommandLine::Refuse(const std::string& message) const {
  std::cerr << program_ << ": " << message << "\nusage: " << usage_ << "\n"
            << "(" << program_ << " --help lists the options)\n";
  return kExitBadCommandLine;
}

CLI::Validator WholeNumberIn(long long low, long long high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        long long n = 0;
        const char* end = text.data() + text.size();
        const auto [stop, ec] = std::from_chars(text.data(), end, n);
        if (text.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
            stop != end) {
          return text + " is not a whole number";
        }
        if (ec == std::errc::result_out_of_range || n < low || n > high) {
          return text + " is not in " + std::to_string(low) + ".." + std::to_string(high);
        }
        return {};
      },
      "");
}

CLI::Validator NonEmpty() {
  return CLI::Validator(
      [](const std::string& text) { return text.empty() ? "the name is empty" : std::string(); },
      "");
}

std::string ReasonOf(const CLI::ParseError& error) {
  static const std::regex missing(R"(^(\S+): \d+ required (\S+) missing$)");
  static const std::regex flagValue(R"(^-*(\S+) was given a disallowed flag override$)");
  const std::string what = error.what();
  std::smatch m;
  if (std::regex_match(what, m, missing)) return m[1].str() + " needs a value (" + m[2].str() + ")";
  if (std::regex_match(what, m, flagValue)) {
    return (m[1].length() == 1 ? "-" : "--") + m[1].str() + " takes no value";
  }
  return what;
}

}  // namespace quorvel::tools
