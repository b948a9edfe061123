#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// kelvra-cli's --json output checked against docs/kelvra-cli-results.schema.json
// by an independent validator, Debian's python3-jsonschema, which checks the
// schema itself against JSON Schema first. Every line must be one object of
// the schema with "kind" as its first key. Empty when all is well, else what
// is wrong, line by line.
inline QString resultSchemaViolations(const QString &output)
{
    static const char script[] = R"(
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
lines = sys.stdin.read().split('\n')
if lines[-1] != '':
    print('the output does not end in a line end')
for number, line in enumerate(lines[:-1], 1):
    try:
        value = json.loads(line)
    except ValueError as error:
        print(f'line {number} is no JSON ({error}): {line}')
        continue
    if not isinstance(value, dict) or next(iter(value), None) != 'kind':
        print(f'line {number} does not begin with "kind": {line}')
    for error in validator.iter_errors(value):
        print(f'line {number}: {error.message}: {line}')
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script),
                  QDir(qEnvironmentVariable("KELVRA_SOURCE_DIR"))
                      .filePath(QStringLiteral("docs/kelvra-cli-results.schema.json"))});
    python.write(output.toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(60'000))
        return QStringLiteral("the validator did not finish");
    const QString problems = QString::fromUtf8(python.readAllStandardOutput());
    if (python.exitCode() != 0)
        return QStringLiteral("/usr/bin/python3 with jsonschema (Debian package python3-jsonschema) "
                              "could not check the lines: ")
            + QString::fromUtf8(python.readAllStandardError()) + problems;
    return problems;
}
