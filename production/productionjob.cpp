/*
 * Gives each job operation its name, asking the supplied operation for its own.
 */
#include "production/productionjob.h"

#include "production/boardoperation.h"

QString ProductionJob::operationName() const
{
    switch (operation) {
    case JobOperation::Program:
        return QStringLiteral("program");
    case JobOperation::Verify:
        return QStringLiteral("verify");
    case JobOperation::Blank:
        return QStringLiteral("blank");
    case JobOperation::Erase:
        return QStringLiteral("erase");
    case JobOperation::Supplied:
        // A Supplied job must have its boardOperation set before this is called.
        return boardOperation->name();
    }
    // Reached only by a value outside the enumeration.
    return {};
}
