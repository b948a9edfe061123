#include "production/jobimage.h"

#include "image/imagefile.h"
#include "platform/filename.h"

#include <QFile>

#include <sys/stat.h>

bool loadJobImage(ProductionJob &job, const QString &file, Feedback &feedback)
{
    auto image = std::make_shared<DataBuffer>();
    ImageLoad load;
    if (!readImageFile(file, formatOfName(file), 0, job.part.Size - 1, *image, feedback, load))
        return false;
    job.imageFile = file;
    job.image = std::move(image);
    job.range = load.span;
    job.sha256 = load.sha256;
    return true;
}

QString irregularImageFile(const QString &file)
{
    struct stat node {};
    if (::stat(QFile::encodeName(file).constData(), &node) != 0 || S_ISREG(node.st_mode))
        return {};
    return QStringLiteral("%1 is not a regular file").arg(FileName::shown(file));
}
