// Reading what the user types for the command-line front: a line of text, or a
// secret that is never echoed. Prompts go to standard error, so standard output
// carries only the command's answer. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace plimo::cli {

// One line of standard input without its line break; none at the end of input.
// `prompt` is shown only when standard input is a terminal.
std::optional<std::string> readLine(const std::string& prompt);

// As readLine(), with the terminal's echo off while the line is typed (and back
// on when the program is interrupted meanwhile). From a pipe or a file the line is
// read as it comes.
std::optional<std::string> readSecretLine(const std::string& prompt);

}  // namespace plimo::cli
