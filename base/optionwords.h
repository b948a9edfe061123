#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// The words of a command line as getopt reads them, before QCommandLineParser
// (which reads a single-dash word as one long option) sees them.

// The arguments with each single-dash word that is not an option's own name
// taken apart as getopt does: "-qv" is "-q -v", and "-ob.hex" is "-o b.hex"
// since -o takes a value. A word with a letter that is no short option stays
// whole, to be refused or matched by its whole name. Nothing after "--" or in
// the place of an option's value is touched.
QStringList withShortOptionsApart(const QStringList &arguments, const QList<QCommandLineOption> &options);

// "-q" for a one-letter name, "--quiet" for a longer one.
QString dashedName(const QString &name);

// The option `name` (as QCommandLineParser names it, without dashes) as the
// line typed it: "-prot" or "--prot", without an attached "=value".
QString optionAsTyped(const QStringList &arguments, const QString &name);

// " Did you mean 'program'?" for the candidate nearest to `word` (at most two
// letters changed, added, dropped or swapped, and fewer than it has; a name
// that a word of three letters or more begins counts as one), or the
// candidates equally near, joined by "or"; empty when none is near. Candidates
// are compared without their leading dashes and shown with them.
QString nearestSuggestion(const QString &word, const QStringList &candidates);

// Every name of the options, each with its dashes: "-q", "--quiet".
QStringList dashedNames(const QList<QCommandLineOption> &options);

// Why the parser refused `arguments`: an unknown option as typed, with the
// nearest of `candidates` ("Unknown option '--prot'. Did you mean '--port'?"),
// else the parser's own text.
QString parseErrorText(const QCommandLineParser &parser, const QStringList &arguments,
                       const QStringList &candidates);
