#include "production/jobimage.h"

#include "image/binaryfile.h"
#include "image/hexreader.h"
#include "link/feedback.h"
#include "platform/inputfile.h"

namespace {

// The load's last status (its failure text) and its notices.
class LoadFeedback : public Feedback
{
public:
    void status(const QString &text) override { lastStatus = text; }
    void beep() override {}
    void notice(const QString &, const QString &text, Icon) override { notices << text; }
    bool confirm(const QString &, const QString &) override { return false; }

    QString lastStatus;
    QStringList notices;
};

} // namespace

JobImage loadJobImage(const QString &file, int chipEnd)
{
    JobImage image;
    auto buffer = std::make_shared<DataBuffer>();
    LoadFeedback feedback;
    InputFile input(file);
    const bool binary = file.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
    const bool loaded = binary ? LoadBinaryFile(input, *buffer, 0, chipEnd, feedback, image.range)
                               : LoadFile(input, *buffer, chipEnd, feedback, image.range);
    image.notices = feedback.notices;
    if (!loaded) {
        image.error = feedback.lastStatus;
        return image;
    }
    image.bytes = std::move(buffer);
    image.sha256 = input.sha256();
    return image;
}
