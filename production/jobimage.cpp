/*
 * Reads the image file into a new buffer and changes the job only after that succeeds, so a failed
 * load leaves it untouched.
 */
#include "production/jobimage.h"

#include "formats/imagefile.h"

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
