// How tblcli's help is laid out: descriptions wrapped to the terminal's
// width, placeholders named after what they stand for.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace tbl::cli {

// The width help is wrapped to: COLUMNS when set, else the terminal's on
// standard output, else 80.
std::size_t helpWidth();

// text with its lines broken at spaces so that none is wider than width
// (a word longer than that stands on its own line); line breaks already in
// text stay.
std::string wrapText(std::string_view text, std::size_t width);

class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::size_t width);
  std::string make_description(const CLI::App* app) const override;
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_option_opts(const CLI::Option* opt) const override;
  std::string make_option_desc(const CLI::Option* opt) const override;

 private:
  std::size_t width_;
};

}  // namespace tbl::cli
