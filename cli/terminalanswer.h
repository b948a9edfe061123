#pragma once

#include <QString>

#include <optional>

class Interruption;

// One line typed on standard input in answer to a question, without its line
// end; empty at the end of the input. None once a signal has asked kelvra-cli
// to stop: the question is left unanswered rather than waited on.
std::optional<QString> readAnswer(const Interruption &interruption);
